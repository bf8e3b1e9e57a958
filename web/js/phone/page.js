// The phone build's transport: the game runs in this page as a WebAssembly module, and this object
// stands where the WebSocket to idle-game stands in the web view (open, send, restart, isOpen), so the
// renderer is the same. The data directory's files live in IndexedDB, read whole before the game
// starts; each replace or move is one transaction, so a tab closed at any instant keeps the old file or
// the new one.
import { PROTOCOL_VERSION } from '../model.js';
import { loadGame } from './game_module.js';

const DB = 'idle-game';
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
// order of writes.
function keeper(db) {
  const run = (fn) => {
    const tx = db.transaction(STORE, 'readwrite', { durability: 'strict' });
    fn(tx.objectStore(STORE));
    // Committed now, not when the page next yields: the last save of a page being left is written
    // before the page goes.
    tx.commit?.();
    tx.onerror = () => console.error('keeping a file failed:', tx.error);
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
    const frame = (now) => {
      if (document.visibilityState === 'visible') this.game.frame(now);
      requestAnimationFrame(frame);
    };
    requestAnimationFrame(frame);
    document.addEventListener('visibilitychange', () => this.game.visibility(document.visibilityState === 'hidden'));
    window.addEventListener('pagehide', () => this.game.save());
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
    return true;
  }
}
