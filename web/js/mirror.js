// The screen as assistive technology reads it. Every drawn control gets its role, its name and its
// state on the very element the view drew for it, so a screen reader finds it where it is drawn (touch
// exploration on a phone included); pressing one through the screen reader or the keyboard sends the
// message a tap sends, and the game decides whether it takes it as it does for a tap. New tips of the
// tip lines are spoken through a live region of their own, once each. The view keeps drawing; this
// module only listens to the same tree after it; its few rules of style are in a11y.css.
import { parseRichText } from './richtext.js';

// Node names whose new texts are spoken: the result tip every screen reports through, and the battle's
// hint line.
const SPOKEN = new Set(['文本提示文本', '提示文本']);
// Floating damage numbers: hundreds a minute, nothing to read, and gone when motion is reduced.
const FLOATING = '伤害数字';
// Controls drawn without a caption of their own, whose node name does not read as Chinese.
const NAMES = { dianji: '点击BOSS', 点击任意出: '关闭' };
// A tap reaches the game through the pointer (the input controller); the click event a pointer makes
// as it lifts is that same tap and is left to it. A click with no pointer lifting just before is a
// screen reader's or a keyboard's.
const TAP_MS = 500;


const CJK = /[\u3400-\u9fff]/;

function plain(s) {
  return parseRichText(s || '')
    .map((r) => r.text)
    .join('')
    .replace(/\s+/g, ' ')
    .trim();
}

function isControl(n) {
  return !!(n.bt || n.tg || n.sl || n.sb || n.pt);
}

export class Mirror {
  // `view` draws the tree and hears of every change first; `send` takes an input message as the input
  // controller sends it.
  constructor(view, send) {
    this.view = view;
    this.send = send;
    this.model = null; // set by the page once the model exists
    this.dirty = new Set();
    this.queued = false;
    this.spoken = new Map(); // node id -> {text, size} last seen on a spoken line
    // Controls last named by their own captions or names, which no label beside them changes.
    this.captioned = new Set();
    this.lastLift = -Infinity; // when a pointer last went up
    this.live = document.createElement('div');
    this.live.id = 'a11y-live';
    this.live.className = 'a11y-only';
    this.live.setAttribute('role', 'status');
    this.live.setAttribute('aria-live', 'polite');
    this.live.setAttribute('aria-atomic', 'true');
    document.body.appendChild(this.live);
    const canvas = view.canvas;
    for (const type of ['pointerup', 'pointercancel'])
      window.addEventListener(type, () => (this.lastLift = performance.now()), { capture: true });
    canvas.addEventListener('click', (e) => this.clicked(e));
    canvas.addEventListener('keydown', (e) => this.key(e));
  }

  // ---- model listener: the view first, then what the names depend on ----

  reset() {
    this.view.reset();
    this.dirty.clear();
    this.spoken.clear();
    this.captioned.clear();
  }

  added(n) {
    this.view.added(n);
    this.touched(n, null);
  }

  removed(n, gone) {
    this.view.removed(n, gone);
    for (const g of gone) {
      this.dirty.delete(g.id);
      this.spoken.delete(g.id);
      this.captioned.delete(g.id);
    }
    const parent = this.model?.get(n.p);
    if (parent) this.touched(parent, { kids: true });
  }

  ordered(n, loose) {
    this.view.ordered(n, loose);
    this.touched(n, { kids: true });
  }

  changed(n, fields) {
    this.view.changed(n, fields);
    this.touched(n, fields);
  }

  // ---- what a change makes stale ----

  touched(n, fields) {
    const all = !fields;
    const el = this.view.els.get(n.id);
    // Floating numbers come by the dozen and name nothing: hidden from the ear, and no more work.
    if (n.n === FLOATING) {
      el?.setAttribute('aria-hidden', 'true');
      return;
    }
    if (el) {
      if (all || 'im' in fields) el.im?.setAttribute('aria-hidden', 'true');
      // A display group faded out entirely is not there for the eye, so not for the ear either.
      if ((all || 'dg' in fields) && n.dg) setAttr(el, 'aria-hidden', n.dg.al <= 0 ? 'true' : null);
      if ((all || 'in' in fields) && n.in && el.inBox) this.mark(n);
    }
    if (isControl(n)) this.mark(n);
    if (fields?.kids)
      for (const k of n.kids) {
        const kid = this.model?.get(k);
        if (kid && isControl(kid)) this.mark(kid);
      }
    if (all || 'tx' in fields || 'a' in fields || fields.kids) {
      // A caption names the control it is in; a label names the caption-less controls beside it or
      // beside its box (a card's name beside the card's button). A control's own texts stop at the
      // controls inside it, so nothing above the nearest control can hear of this change.
      let depth = 0;
      for (let p = this.model?.get(n.p); p; p = this.model.get(p.p), depth++) {
        if (depth < 2)
          for (const k of p.kids) {
            const kid = this.model.get(k);
            if (kid && kid !== n && isControl(kid) && !this.captioned.has(k)) this.mark(kid);
          }
        if (isControl(p)) {
          this.mark(p);
          break;
        }
      }
    }
    if (SPOKEN.has(n.n) && n.tx && (all || 'tx' in fields)) this.speak(n);
  }

  mark(n) {
    this.dirty.add(n.id);
    if (this.queued) return;
    this.queued = true;
    // Once per message from the game, after all of its changes.
    queueMicrotask(() => this.flush());
  }

  flush() {
    this.queued = false;
    for (const id of this.dirty) {
      const n = this.model?.get(id);
      const el = this.view.els.get(id);
      if (n && el) this.describe(el, n);
    }
    this.dirty.clear();
  }

  // ---- roles, names and states ----

  describe(el, n) {
    if (n.in && el.inBox) {
      setAttr(el.inBox, 'aria-label', n.in.ph || this.nameOf(n) || n.n);
      if (!isControl(n)) return;
    }
    const name = this.nameOf(n);
    if (!name) {
      // Nothing drawn to name it by (an empty row of a list): not there for the ear.
      setAttr(el, 'aria-hidden', 'true');
      setAttr(el, 'role', null);
      setAttr(el, 'tabindex', null);
      return;
    }
    if (el.getAttribute('aria-hidden') === 'true' && !(n.dg && n.dg.al <= 0)) el.removeAttribute('aria-hidden');
    const enabled = n.bt ? n.bt.i : n.tg ? n.tg.i : true;
    setAttr(el, 'aria-label', name);
    setAttr(el, 'aria-disabled', enabled ? null : 'true');
    setAttr(el, 'tabindex', '0');
    if (n.bt || n.pt) {
      setAttr(el, 'role', 'button');
      setAttr(el, 'aria-pressed', null);
    } else if (n.tg) {
      setAttr(el, 'role', 'button');
      setAttr(el, 'aria-pressed', n.tg.on ? 'true' : 'false');
    } else if (n.sl) {
      setAttr(el, 'role', 'slider');
      setAttr(el, 'aria-valuemin', String(n.sl.lo));
      setAttr(el, 'aria-valuemax', String(n.sl.hi));
      setAttr(el, 'aria-valuenow', String(round(n.sl.v)));
    } else if (n.sb) {
      setAttr(el, 'role', 'scrollbar');
      setAttr(el, 'aria-orientation', n.r[3] >= n.r[2] ? 'vertical' : 'horizontal');
      setAttr(el, 'aria-valuemin', '0');
      setAttr(el, 'aria-valuemax', '100');
      setAttr(el, 'aria-valuenow', String(Math.round(n.sb.v * 100)));
    }
  }

  // What a control says: its caption and the texts inside it; else a name of its own; else the labels
  // beside it in its row (a card's name and level, after what a button does); else a node name that
  // reads as Chinese.
  nameOf(n) {
    const own = this.texts(n, true).join(' ') || NAMES[n.n];
    if (own) {
      this.captioned.add(n.id);
      return own;
    }
    this.captioned.delete(n.id);
    const parent = this.model?.get(n.p);
    const beside = [];
    let labelled = false;
    for (const k of parent ? parent.kids : []) {
      const kid = this.model.get(k);
      if (!kid || kid.id === n.id || isControl(kid) || !kid.a) continue;
      if (kid.tx) labelled = true;
      beside.push(...this.texts(kid, false));
    }
    const title = CJK.test(n.n) ? n.n : '';
    // A button's node name says what it does ("升级" on a card); a toggle's or a slider's role says that
    // already, and its label alone names it.
    if (labelled) return beside.length ? [n.bt ? title : '', ...beside.slice(0, 2)].filter(Boolean).join(' ') : '';
    return title;
  }

  // The shown texts in the subtree of `n`, in drawing order, without those of other controls inside it.
  texts(n, self) {
    const out = [];
    const walk = (m, top) => {
      if (!m.a || m.n === FLOATING) return;
      if (!top && isControl(m)) return;
      if (m.tx) {
        const t = plain(m.tx.s);
        if (t) out.push(t);
      }
      for (const k of m.kids) {
        const kid = this.model.get(k);
        if (kid) walk(kid, false);
      }
    };
    walk(n, self);
    return out;
  }

  // ---- the tip lines ----

  speak(n) {
    const text = plain(n.tx.s);
    const was = this.spoken.get(n.id);
    this.spoken.set(n.id, { text, size: n.tx.z });
    if (!text) return;
    // A tip shown again restarts at its smaller size, so the same words said twice are said twice.
    if (was && was.text === text && !(n.tx.z < was.size)) return;
    if (!this.model?.shown(n.id)) return;
    this.live.textContent = text;
  }

  // ---- pressing through the screen reader or the keyboard ----

  controlFrom(target) {
    const el = target?.closest?.('.n[role]');
    if (!el || !this.view.canvas.contains(el)) return null;
    return this.model?.get(Number(el.dataset.id)) ?? null;
  }

  clicked(e) {
    const n = this.controlFrom(e.target);
    if (!n) return;
    if (e.detail > 0 && performance.now() - this.lastLift < TAP_MS) return;
    this.activate(n);
  }

  key(e) {
    const n = this.controlFrom(e.target);
    if (!n || e.target !== this.view.els.get(n.id)) return;
    if (e.key === 'Enter' || e.key === ' ') {
      e.preventDefault();
      this.activate(n);
    } else if ((n.sl || n.sb) && /^Arrow/.test(e.key)) {
      e.preventDefault();
      const up = e.key === 'ArrowRight' || e.key === 'ArrowUp' ? 1 : -1;
      if (n.sl) {
        const v = Math.max(n.sl.lo, Math.min(n.sl.hi, n.sl.v + (up * (n.sl.hi - n.sl.lo)) / 10));
        this.send({ t: 'slider', id: n.id, value: v });
      } else {
        this.send({ t: 'scroll', id: n.id, value: Math.max(0, Math.min(1, n.sb.v - up * 0.1)) });
      }
    }
  }

  // The messages a tap on the control sends.
  activate(n) {
    if (n.bt) {
      this.send({ t: 'click', id: n.id });
      // The page-side steps of a button (the input controller's), inside this press as in a tap.
      for (const hook of this.clickHooks || []) hook(n);
    } else if (n.tg) {
      this.send({ t: 'toggle', id: n.id, on: !n.tg.on });
    } else if (n.pt) {
      this.send({ t: 'down', id: n.id });
      this.send({ t: 'up', id: n.id });
    }
  }
}

function setAttr(el, name, value) {
  if (value === null) {
    if (el.hasAttribute(name)) el.removeAttribute(name);
  } else if (el.getAttribute(name) !== value) {
    el.setAttribute(name, value);
  }
}

function round(v) {
  return Math.round(v * 1000) / 1000;
}
