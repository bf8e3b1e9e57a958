// Touch, mouse and keys to game input by node id. A press goes to the first node up the hierarchy
// that handles it, as the engine's pointer events do: a click needs the release over the same
// button, a held button gets its release wherever the finger lifts, sliders and scrollbars drag.
// A finger (or mouse) drawn up or down over anything else swipes: the game scrolls the scroll view
// the touch began in, and the tap or hold it began is dropped.

import { cutToUtf16 } from './text_limit.js';

const SEND_EVERY_MS = 33; // drag updates, about one per frame at 30 fps
const SWIPE_START_PX = 12; // a finger moved this far up or down is swiping, no longer tapping
// Characters of one text message: at most 4 KB of UTF-8, what the game takes in one. A longer entry (a
// pasted save) goes in pieces of this size.
const PIECE_CHARS = 1024;

export class Input {
  constructor(canvas, model, view, send) {
    this.canvas = canvas;
    this.model = model;
    this.view = view;
    this.send = send;
    this.presses = new Map(); // pointerId → {button, toggle, pointer, drag}
    this.clickHooks = []; // page-side steps of a button, run within the player's tap
    view.inputs = this;
    canvas.addEventListener('pointerdown', (e) => this.down(e));
    window.addEventListener('pointermove', (e) => this.move(e));
    window.addEventListener('pointerup', (e) => this.up(e, false));
    window.addEventListener('pointercancel', (e) => this.up(e, true));
    canvas.addEventListener('wheel', (e) => this.wheel(e), { passive: false });
    // Long presses hold buttons; no menu or magnifier may interrupt them.
    window.addEventListener('contextmenu', (e) => e.preventDefault());
  }

  // Model nodes from the element under the pointer up to the root.
  chainFrom(target) {
    const chain = [];
    let el = target && target.closest ? target.closest('.n') : null;
    let n = el ? this.model.get(Number(el.dataset.id)) : null;
    while (n) {
      chain.push(n);
      n = this.model.get(n.p);
    }
    return chain;
  }

  // A display group that is not interactable or lets touches through takes no input below it.
  blocked(chain) {
    return chain.some((n) => n.dg && (!n.dg.i || !n.dg.b));
  }

  down(e) {
    if (e.button !== undefined && e.button > 0) return;
    const chain = this.chainFrom(e.target);
    if (!chain.length || this.blocked(chain)) return;
    if (chain[0].in) return; // the field itself takes the focus and the typing
    const press = { button: null, toggle: null, pointer: null, drag: null, swipe: null };
    for (const n of chain) {
      if (n.sl || n.sb) {
        press.drag = { node: n, last: 0, pending: null };
        this.dragTo(press.drag, e);
        break;
      }
      if (n.bt || n.tg) {
        if (n.bt && n.bt.i) press.button = n;
        if (!n.bt && n.tg && n.tg.i) press.toggle = n;
        break;
      }
    }
    const holder = chain.find((n) => n.pt);
    if (holder) {
      press.pointer = holder;
      this.send({ t: 'down', id: holder.id });
    }
    const pressedEl = press.button || press.toggle;
    if (pressedEl) this.view.els.get(pressedEl.id)?.classList.add('pressed');
    if (!press.drag) press.swipe = { from: chain[0], y0: e.clientY, x0: e.clientX, y: e.clientY, on: false, sent: 0 };
    if (!press.drag && !press.button && !press.toggle && !press.pointer) {
      // Nothing to tap here, but the finger may still swipe the view it is on.
      this.presses.set(e.pointerId, press);
    } else {
      this.presses.set(e.pointerId, press);
      try {
        this.canvas.setPointerCapture?.(e.pointerId);
      } catch {
        // a synthetic pointer has nothing to capture
      }
      // Keeps an open input field from losing its text to a stray press.
      if (document.activeElement && document.activeElement.classList?.contains('in')) document.activeElement.blur();
    }
  }

  move(e) {
    const press = this.presses.get(e.pointerId);
    if (press && press.drag) this.dragTo(press.drag, e);
    else if (press && press.swipe) this.swipeTo(press, e);
  }

  // Canvas units per CSS pixel: the canvas is scaled as a whole into the window.
  unitsPerPx() {
    const shown = this.canvas.getBoundingClientRect().width;
    return shown > 0 && this.canvas.offsetWidth > 0 ? this.canvas.offsetWidth / shown : 1;
  }

  swipeTo(press, e) {
    const sw = press.swipe;
    if (!sw.on) {
      const dy = e.clientY - sw.y0;
      if (Math.abs(dy) < SWIPE_START_PX || Math.abs(dy) < Math.abs(e.clientX - sw.x0)) return;
      sw.on = true;
      sw.y = sw.y0;
      // The finger scrolls now: what it went down on is neither tapped nor held.
      const target = press.button || press.toggle;
      if (target) this.view.els.get(target.id)?.classList.remove('pressed');
      press.button = press.toggle = null;
      if (press.pointer) this.send({ t: 'up', id: press.pointer.id });
      press.pointer = null;
    }
    const now = performance.now();
    if (now - sw.sent < SEND_EVERY_MS) return;
    this.flushSwipe(sw, e.clientY);
  }

  flushSwipe(sw, clientY) {
    const value = (clientY - sw.y) * this.unitsPerPx();
    if (!sw.on || value === 0 || !this.model.get(sw.from.id)) return;
    sw.y = clientY;
    sw.sent = performance.now();
    this.send({ t: 'swipe', id: sw.from.id, value });
  }

  up(e, cancelled) {
    const press = this.presses.get(e.pointerId);
    if (!press) return;
    this.presses.delete(e.pointerId);
    if (press.pointer) this.send({ t: 'up', id: press.pointer.id });
    const target = press.button || press.toggle;
    if (target) this.view.els.get(target.id)?.classList.remove('pressed');
    if (press.drag) {
      this.dragTo(press.drag, e);
      this.flushDrag(press.drag);
    }
    if (press.swipe) this.flushSwipe(press.swipe, e.clientY);
    if (cancelled || !target) return;
    // A click counts only when the finger lifts over the node it went down on.
    const over = document.elementFromPoint(e.clientX, e.clientY);
    if (!this.chainFrom(over).some((n) => n.id === target.id)) return;
    const live = this.model.get(target.id);
    if (!live) return;
    if (press.button) {
      this.send({ t: 'click', id: live.id });
      for (const hook of this.clickHooks) hook(live);
    } else {
      this.send({ t: 'toggle', id: live.id, on: !live.tg.on });
    }
  }

  // `hook(node)` runs on every click of a button, still inside the tap, where the browser allows what
  // only a player's gesture may start (a download, a file picker).
  onClick(hook) {
    this.clickHooks.push(hook);
  }

  // A text entry: one message, or pieces in order, each but the last marked "more", which the game
  // joins before the field sees the text.
  sendText(id, text) {
    const chars = Array.from(text);
    if (chars.length <= PIECE_CHARS) return this.send({ t: 'input', id, text });
    for (let i = 0; i < chars.length; i += PIECE_CHARS) {
      const piece = chars.slice(i, i + PIECE_CHARS).join('');
      if (i + PIECE_CHARS < chars.length) this.send({ t: 'input', id, text: piece, more: true });
      else this.send({ t: 'input', id, text: piece });
    }
  }

  // Drops every press, as a lost connection does: the game releases the held ones itself.
  clear() {
    for (const press of this.presses.values()) {
      const target = press.button || press.toggle;
      if (target) this.view.els.get(target.id)?.classList.remove('pressed');
    }
    this.presses.clear();
  }

  dragTo(drag, e) {
    const n = this.model.get(drag.node.id);
    const el = this.view.els.get(drag.node.id);
    if (!n || !el) return;
    const box = el.getBoundingClientRect();
    if (n.sl) {
      const share = box.width > 0 ? (e.clientX - box.left) / box.width : 0;
      const s = Math.max(0, Math.min(1, share));
      const value = n.sl.lo + (n.sl.hi - n.sl.lo) * s;
      this.view.sliderAt(el.slBox, s, n.r[3]);
      this.queueDrag(drag, { t: 'slider', id: n.id, value });
    } else if (n.sb) {
      const vertical = n.r[3] >= n.r[2];
      const size = Math.max(0.05, Math.min(1, n.sb.s));
      const span = (vertical ? box.height : box.width) * (1 - size);
      const at = vertical ? e.clientY - box.top : e.clientX - box.left;
      const handle = (vertical ? box.height : box.width) * size;
      const value = span > 0 ? Math.max(0, Math.min(1, (at - handle / 2) / span)) : 0;
      this.view.scrollAt(el.sbBox, n, value);
      this.queueDrag(drag, { t: 'scroll', id: n.id, value });
    }
  }

  queueDrag(drag, msg) {
    drag.pending = msg;
    const now = performance.now();
    if (now - drag.last >= SEND_EVERY_MS) this.flushDrag(drag);
  }

  flushDrag(drag) {
    if (!drag.pending) return;
    drag.last = performance.now();
    this.send(drag.pending);
    drag.pending = null;
  }

  wheel(e) {
    const chain = this.chainFrom(e.target);
    if (this.blocked(chain)) return;
    const n = chain.find((c) => c.sb);
    if (!n) return;
    e.preventDefault();
    const value = Math.max(0, Math.min(1, n.sb.v + Math.sign(e.deltaY) * 0.1));
    this.send({ t: 'scroll', id: n.id, value });
  }

  // An input field: typing stays in the browser (the input method composes Chinese there) and the
  // text goes to the game when the edit ends, with Enter or when the field loses the focus.
  attach(field, el) {
    let composing = false;
    let start = '';
    field.addEventListener('compositionstart', () => (composing = true));
    field.addEventListener('compositionend', () => (composing = false));
    field.addEventListener('focus', () => {
      const n = this.model.get(Number(el.dataset.id));
      // The game sends a password only as dots; a new entry starts empty.
      if (n && n.in && n.in.pw) field.value = '';
      start = field.value;
    });
    field.addEventListener('keydown', (e) => {
      if (e.key === 'Enter' && !composing && !e.isComposing) field.blur();
      if (e.key === 'Escape' && !composing) {
        e.stopPropagation();
        const n = this.model.get(Number(el.dataset.id));
        field.value = n && n.in && !n.in.pw ? n.in.s : '';
        start = field.value;
        field.blur();
      }
    });
    field.addEventListener('blur', () => {
      const n = this.model.get(Number(el.dataset.id));
      if (!n || !n.in) return;
      let text = field.value;
      text = cutToUtf16(text, n.in.lim);
      if (text === start) {
        if (n.in.pw) field.value = n.in.s;
        return;
      }
      const chain = this.chainFrom(el);
      if (this.blocked(chain)) return;
      this.sendText(n.id, text);
    });
  }
}
