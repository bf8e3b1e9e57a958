// The phone build's transport: the game runs in this page as a WebAssembly module, and this object
// stands where the WebSocket to idle-game stands in the web view (open, send, restart, isOpen), so the
// renderer is the same. The data directory's files live in IndexedDB, read whole before the game
// starts; the replaces and moves of one turn of the page are one transaction, so a tab closed at any
// instant keeps the old files or the new ones.
import { PROTOCOL_VERSION } from '../model.js';
import { loadGame } from './game_module.js';

const DB = 'idle-game';
// A frame due within one display frame waits for the display's beat; one due later, for a timer.
const DISPLAY_FRAME_MS = 17;
// Draws in a row with nothing new after which the screen counts as at rest. A screen at rest with the
// game's frames at the display's rate is looked at every second frame, each wake running both: the
// first change after a rest shows a frame later, and a touch wakes the page at once.
const STILL_DRAWS = 2;
// Low-power mode (the game's frames further apart than the display's): once the player has not touched
// the screen for a while, the page wakes and draws at most this often, running every frame owed on each
// wake; a touch brings every frame back at once. Each wake costs the browser a whole pass over the
// screen (style, layout, paint, commit, its own look under the screen's middle) however little
// changed, so a screen nobody touches is brought up to date every two seconds.
const REST_AFTER_MS = 3000;
const REST_DRAW_MS = 2000;
// The game's frames at the display's rate: once the screen has gone a second untouched, the page wakes
// by a timer on every second frame and draws both at once, so the battle's steady changes make no
// display frame of their own in between; a touch brings every frame back at once. A wake asks for the
// first frame more than one frame off, which is the second one (at least 30 draws a second).
const SLOW_AFTER_MS = 1000;
const SLOW_DRAW_MS = DISPLAY_FRAME_MS + 1;
const STORE = 'files';

function openDb() {
  return new Promise((resolve, reject) => {
    const req = indexedDB.open(DB, 1);
    req.onupgradeneeded = () => req.result.createObjectStore(STORE);
    req.onsuccess = () => resolve(req.result);
    req.onerror = () => reject(req.error);
  });
}

// An entry that is not bytes (written by something else, or damaged) is read as bytes that no reader
// accepts, so the game treats it as it treats a damaged file: kept aside, the backup or a new game.
const encoder = new TextEncoder();
function asBytes(value) {
  if (value instanceof Uint8Array) return value;
  if (value instanceof ArrayBuffer) return new Uint8Array(value);
  if (typeof value === 'string') return encoder.encode(value);
  return encoder.encode(`\u0000unreadable entry: ${Object.prototype.toString.call(value)}`);
}

async function loadFiles(db) {
  const files = new Map();
  await new Promise((resolve, reject) => {
    const tx = db.transaction(STORE, 'readonly');
    const req = tx.objectStore(STORE).openCursor();
    req.onsuccess = () => {
      const c = req.result;
      if (!c) return;
      if (typeof c.key === 'string') files.set(c.key, asBytes(c.value));
      c.continue();
    };
    tx.oncomplete = resolve;
    tx.onerror = () => reject(tx.error);
  });
  return files;
}

// Transactions on one store run in the order they were made, so the files on disk follow the game's
// order of writes. The changes of one turn of the page (an autosave writes its checksum and then the
// save) go in one transaction: each stays whole, they land together, and the disk is flushed once.
function keeper(db) {
  let pending = null; // this turn's transaction, until it is committed
  const run = (fn) => {
    if (!pending) {
      const tx = db.transaction(STORE, 'readwrite', { durability: 'strict' });
      tx.onerror = () => console.error('keeping a file failed:', tx.error);
      pending = tx;
      // Committed as this turn ends, not when the page next yields: the last save of a page being
      // left is written before the page goes.
      queueMicrotask(() => {
        pending = null;
        tx.commit?.();
      });
    }
    fn(pending.objectStore(STORE));
  };
  return {
    put: (name, bytes) => run((s) => s.put(bytes, name)),
    move: (from, to, bytes) =>
      run((s) => {
        s.put(bytes, to);
        s.delete(from);
      }),
    remove: (name) => run((s) => s.delete(name)),
  };
}

function loadScript(src) {
  return new Promise((resolve, reject) => {
    const s = document.createElement('script');
    s.src = src;
    s.onload = resolve;
    s.onerror = () => reject(new Error(`${src} did not load`));
    document.head.appendChild(s);
  });
}

export class ModuleConnection {
  constructor({ message, status }) {
    this.onMessage = message;
    this.onStatus = status;
    this.game = null;
    this.bytes = 0;
    this.messages = 0;
    this.wake = null; // cancels the next wake
    this.still = 0; // draws in a row that changed nothing
    this.waking = false; // a wake for a touch is on its way
    this.sparse = false; // the game's frames are further apart than the display's
    this.touched = performance.now();
  }

  async open() {
    this.onStatus('connecting', 0);
    try {
      const db = await openDb();
      const files = await loadFiles(db);
      await loadScript('/idle-game.js');
      this.game = await loadGame(globalThis.createIdleGame, {
        files,
        keep: keeper(db),
        deliver: (text) => this.deliver(text),
        openPage: (url) => window.open(url, '_blank', 'noopener'),
      });
      const origin = location.origin;
      this.game.start({
        seed: Math.floor(Math.random() * 2 ** 52),
        view: true,
        set: [`online.services_url=${origin}`, `online.time_url=${origin}/time`],
      });
    } catch (e) {
      console.error('the game did not start:', e);
      this.onStatus('closed', 99);
      return;
    }
    this.onStatus('open', 0);
    document.addEventListener('visibilitychange', () => {
      const hidden = document.visibilityState === 'hidden';
      this.game.visibility(hidden);
      this.sleep();
      if (!hidden) this.run(performance.now());
    });
    window.addEventListener('pagehide', () => this.game.save());
    window.addEventListener('pointerdown', () => this.touch(), { capture: true });
    window.addEventListener('keydown', () => this.touch(), { capture: true });
    this.run(performance.now());
  }

  // The player is here: a page at rest or drawing seldom wakes now, once the touch's own handling is
  // done, and draws every frame again.
  touch() {
    const now = performance.now();
    const wake = this.resting(now) || this.slow(now) || this.still >= STILL_DRAWS;
    this.touched = now;
    if (!wake || !this.wake || this.waking) return;
    this.waking = true;
    queueMicrotask(() => {
      this.waking = false;
      if (!this.wake) return;
      this.sleep();
      this.run(performance.now());
    });
  }

  resting(now) {
    return this.sparse && now - this.touched >= REST_AFTER_MS;
  }

  // The game's rate changes only by a setting, which takes a touch: while slow, `sparse` holds.
  slow(now) {
    return !this.sparse && now - this.touched >= SLOW_AFTER_MS;
  }

  // One wake of the game: what is due runs, what changed is drawn, and the next wake is set. Frames
  // that change the screen are drawn on the display's own beat; a screen at rest (on every second
  // frame), or frames further apart than the display's (low-power mode), wake by a timer when a frame
  // is due, so no display frame is made for nothing; an untouched screen at the display's rate draws at
  // half of it, by a timer. A hidden page sleeps until it shows again.
  run(now) {
    this.wake = null;
    if (document.visibilityState !== 'visible') return;
    const resting = this.resting(now);
    const slow = this.slow(now);
    const wait = this.game.frame(now, resting ? REST_DRAW_MS : slow ? SLOW_DRAW_MS : 0);
    if (!resting && !slow) this.sparse = wait > DISPLAY_FRAME_MS;
    this.still = this.game.draw() ? 0 : this.still + 1;
    if (!slow && wait < DISPLAY_FRAME_MS && this.still < STILL_DRAWS) {
      const id = requestAnimationFrame((t) => this.run(t));
      this.wake = () => cancelAnimationFrame(id);
    } else {
      const later = wait < DISPLAY_FRAME_MS ? wait + DISPLAY_FRAME_MS : wait;
      const id = setTimeout(() => this.run(performance.now()), Math.ceil(later));
      this.wake = () => clearTimeout(id);
    }
  }

  sleep() {
    this.wake?.();
    this.wake = null;
  }

  deliver(text) {
    this.bytes += text.length;
    this.messages++;
    let msg;
    try {
      msg = JSON.parse(text);
    } catch {
      console.warn('message from the game is not JSON; ignored');
      return;
    }
    this.onMessage(msg);
  }

  // The module's tree cannot go out of step with itself; a renderer that lost its place reloads.
  restart() {
    location.reload();
  }

  get isOpen() {
    return !!this.game;
  }

  send(msg) {
    if (!this.game) return false;
    this.game.input(JSON.stringify({ v: PROTOCOL_VERSION, ...msg }));
    this.touch();
    return true;
  }
}
