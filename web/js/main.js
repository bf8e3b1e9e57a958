// The browser client: receives the node tree from the game, shows it on the portrait design canvas
// scaled to the window, and sends the player's input back. No game logic lives here.
import { Connection } from './connection.js';
import { Input } from './input.js';
import { Mirror } from './mirror.js';
import { attachSaveFiles } from './save_file.js';
import { PROTOCOL_VERSION, TreeModel, ProtocolError } from './model.js';
import { Sound } from './audio.js';
import { SpriteTable } from './sprites.js';
import { View } from './view.js';

const DESIGN_W = 1080;
const DESIGN_H = 1920;
// Portrait phones run from 9:16 to 9:21: within that the canvas takes the screen's own shape, filling
// it edge to edge; a squarer screen shows the 9:16 canvas whole, a longer one the 9:21 canvas.
const TALLEST_H = (DESIGN_W * 21) / 9;
// What a finger and an eye need, in CSS pixels, whatever the scale.
const MIN_TARGET_PX = 44;
const MIN_TEXT_PX = 12;

const stage = document.getElementById('stage');
const canvas = document.getElementById('canvas');
const status = document.getElementById('status');
const hint = document.getElementById('sound-hint');

// The canvas for a stage of w × h CSS pixels: its design height, the scale and where it sits.
function fitCanvas(w, h) {
  const height = Math.max(DESIGN_H, Math.min(TALLEST_H, (DESIGN_W * h) / Math.max(1, w)));
  const scale = Math.min(w / DESIGN_W, h / height);
  return { height, scale, x: (w - DESIGN_W * scale) / 2, y: (h - height * scale) / 2 };
}

function layout() {
  const fit = fitCanvas(stage.clientWidth, stage.clientHeight);
  canvas.style.height = fit.height + 'px';
  canvas.style.transform = `translate(${fit.x}px, ${fit.y}px) scale(${fit.scale})`;
  const root = document.documentElement.style;
  root.setProperty('--scale', String(fit.scale));
  root.setProperty('--ky', String(fit.height / DESIGN_H));
  root.setProperty('--min-target', MIN_TARGET_PX / fit.scale + 'px');
  root.setProperty('--min-text', MIN_TEXT_PX / fit.scale + 'px');
}

function showStatus(text) {
  status.textContent = text;
  status.hidden = !text;
}

const token = new URLSearchParams(location.search).get('t') || sessionStorage.getItem('idle-token') || '';
if (token) sessionStorage.setItem('idle-token', token);

const sprites = await SpriteTable.load();
const view = new View(canvas, sprites);
let conn = null;
const send = (msg) => conn && conn.send(msg);
const mirror = new Mirror(view, send);
const model = new TreeModel(mirror);
mirror.model = model;
const sound = new Sound();
const input = new Input(canvas, model, view, send);
attachSaveFiles(input, model);
mirror.clickHooks = input.clickHooks;

function onMessage(msg) {
  if (msg.v !== PROTOCOL_VERSION) {
    // The game was updated under this page: a fresh page speaks its language.
    showStatus('游戏已更新，正在重新载入…');
    setTimeout(() => location.reload(), 1500);
    return;
  }
  // The larger-text setting: a whole tree says it each time (absent is the designed size), a change
  // comes with the frame it happened in.
  const ts = msg.t === 'full' ? (msg.view?.ts ?? 100) : msg.view?.ts;
  if (ts !== undefined) view.setTextScale(ts / 100, model);
  try {
    model.apply(msg);
  } catch (e) {
    if (!(e instanceof ProtocolError)) throw e;
    console.warn('the tree went out of step; fetching it whole again:', e.message);
    input.clear();
    conn.restart();
    return;
  }
  if (msg.audio) sound.apply(msg.audio);
  if (msg.sfx) sound.effects(msg.sfx);
  window.__idle.frames++;
}

function onStatus(state, failures) {
  if (state === 'open') return showStatus('');
  if (state === 'connecting') return showStatus('正在连接游戏…');
  input.clear();
  showStatus(failures > 3 ? '无法连接到游戏，请确认游戏仍在运行。正在重试…' : '连接已断开，正在重新连接…');
}

// The screen stays on while the game shows: a wake lock held while the page is visible (the browser
// lets it go when the page hides) and taken again when it shows.
let wakeLock = null;
function holdScreen() {
  if (document.visibilityState !== 'visible' || (wakeLock && !wakeLock.released)) return;
  navigator.wakeLock
    ?.request('screen')
    .then((lock) => {
      wakeLock = lock;
    })
    .catch(() => {});
}

// Sound and the back-key trap need a first touch.
let woke = false;
function firstTouch() {
  sound.unlock();
  if (hint) hint.hidden = true;
  holdScreen(); // a browser that wants a gesture for the lock gets one
  if (!woke) {
    woke = true;
    trapBack();
  }
}
window.addEventListener('pointerdown', firstTouch, { capture: true });
window.addEventListener('keydown', firstTouch, { capture: true });

// The browser's back gesture is the device back key: it goes to the game, and the page stays.
function trapBack() {
  if (!history.state || !history.state.idleTrap) history.pushState({ idleTrap: true }, '');
}
window.addEventListener('popstate', () => {
  input.clear();
  conn && conn.send({ t: 'back' });
  history.pushState({ idleTrap: true }, '');
});
window.addEventListener('keydown', (e) => {
  if (e.key === 'Escape' && !e.defaultPrevented) {
    e.preventDefault();
    conn && conn.send({ t: 'back' });
  }
});

document.addEventListener('visibilitychange', () => {
  sound.visibility(document.visibilityState === 'hidden');
  holdScreen();
});
// iOS Safari zooms on a pinch even when the page says no; its own gesture events can be refused.
document.addEventListener('gesturestart', (e) => e.preventDefault());
window.addEventListener('resize', layout);
window.visualViewport?.addEventListener('resize', layout);
layout();

// For the browser tests and for looking around in the console.
window.__idle = {
  model, view, mirror, sound, input, frames: 0,
  get conn() { return conn; },
  get wakeLock() { return wakeLock && !wakeLock.released; },
};
holdScreen();

// The phone build: the game runs in this page, installable and playable offline.
const inPage = document.querySelector('meta[name="idle-transport"]')?.content === 'module';
if (inPage) {
  const { ModuleConnection } = await import('./phone/page.js');
  conn = new ModuleConnection({ message: onMessage, status: onStatus });
  conn.open();
  navigator.serviceWorker?.register('/sw.js').catch((e) => console.warn('no offline start:', e));
} else if (!token) {
  showStatus('地址里缺少访问令牌：请打开游戏启动时打印的完整地址。');
} else {
  conn = new Connection(token, { message: onMessage, status: onStatus });
  conn.open();
}
