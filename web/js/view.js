// The DOM side of the tree: one absolutely placed element per node on the 1080 × 1920 design canvas,
// children after the node's own widget layer so that they draw on top of it, in order. The canvas is as
// tall as the screen's shape asks (main.js): heights and vertical positions stretch by --ky, widths and
// text sizes do not, so a taller phone gets taller screens rather than empty bars.
import { parseRichText, cssColor, rgba } from './richtext.js';
import { BEAT_MS, Feedback, STRUCK, onBeat } from './feedback.js';
import { iconUrl, placeholderHue } from './sprites.js';
import { fittedSize } from './text_fit.js';

const ALIGN = ['flex-start', 'center', 'flex-end'];
// A drift runs this long unless something of its node comes first (a floating number lives half a
// second).
const DRIFT_S = 60;
const TEXT_ALIGN = ['left', 'center', 'right'];
// With motion reduced the floating numbers are not shown (a11y.css), and a drift of one would only keep
// the page's animations running on the main thread for an element nobody sees.
const FLOATING = '伤害数字';
const lessMotion = globalThis.matchMedia?.('(prefers-reduced-motion: reduce)');
// The settings card: while one shows, the page shows its credits link beside it (style.css), told by a
// class on the page, since a rule that looked into the canvas for it had every change of the canvas
// restyle the whole page.
const SETTINGS = '设置';

function div(cls) {
  const d = document.createElement('div');
  d.className = cls;
  return d;
}

function px(v) {
  return v + 'px';
}

function stretched(v) {
  return `calc(${v}px * var(--ky, 1))`;
}

// Never below the smallest size that reads on the phone (main.js sets it for the screen's scale).
function readable(size) {
  return `max(${size}px, var(--min-text, 0px))`;
}

// A colour of the sprite table ("#RRGGBB") multiplied by an image tint (0..255 each).
function tinted(hex, tint) {
  const h = hex.replace('#', '');
  const base = [0, 2, 4].map((i) => parseInt(h.slice(i, i + 2), 16));
  const c = base.map((v, i) => Math.round((v * tint[i]) / 255));
  return `rgb(${c[0]} ${c[1]} ${c[2]})`;
}

export class View {
  constructor(canvas, sprites) {
    this.canvas = canvas;
    this.sprites = sprites;
    this.els = new Map();
    this.inputs = null; // set by the input controller: makes <input> elements talk to the game
    this.feedback = new Feedback();
    this.textScale = 1; // the player's larger-text setting, as the game sends it
    this.settingsShown = new Set(); // ids of settings cards not hidden
  }

  // Draws every text again at the new scale; `model` holds the nodes the elements show.
  setTextScale(scale, model) {
    if (!(scale > 0) || scale === this.textScale) return;
    this.textScale = scale;
    for (const [id, el] of this.els) {
      const n = model.get(id);
      if (n && n.tx) this.text(el, n);
    }
  }

  // ---- model listener ----

  reset() {
    this.canvas.replaceChildren();
    this.els.clear();
    this.feedback.reset();
    this.settingsShown.clear();
    this.settingsChanged();
  }

  added(n) {
    const el = div('n');
    el.dataset.id = n.id;
    el.w = div('w');
    el.appendChild(el.w);
    this.els.set(n.id, el);
    this.render(el, n, null);
    const parent = n.p ? this.els.get(n.p) : this.canvas;
    parent.appendChild(el);
    this.feedback.shown(el, n.p ? parent : null);
  }

  removed(n, gone) {
    for (const g of gone) {
      const el = this.els.get(g.id);
      if (el) el.remove();
      this.els.delete(g.id);
      if (this.settingsShown.delete(g.id)) this.settingsChanged();
    }
  }

  ordered(n, loose) {
    const el = this.els.get(n.id);
    for (const l of loose) this.els.get(l.id)?.remove();
    // Moves only what is out of place; appendChild of a present child moves it to the end.
    let cur = el.w.nextSibling;
    for (const k of n.kids) {
      const kid = this.els.get(k);
      if (cur === kid) {
        cur = cur.nextSibling;
        continue;
      }
      el.insertBefore(kid, cur);
      if (!kid.classList.contains('hidden')) this.feedback.shown(kid, el);
    }
  }

  changed(n, fields) {
    const el = this.els.get(n.id);
    if (el) this.render(el, n, fields);
  }

  // ---- rendering; `fields` null renders everything ----

  render(el, n, fields) {
    const has = (k) => !fields || k in fields;
    if (has('n')) {
      el.dataset.name = n.n;
      el.classList.toggle('struck', STRUCK.has(n.n));
    }
    if (has('r')) this.place(el, n);
    if (has('a')) {
      el.classList.toggle('hidden', !n.a);
      // A pooled node shown again: a floating number's hit.
      if (fields && n.a && el.parentElement !== this.canvas) this.feedback.shown(el, el.parentElement);
    }
    if ((has('a') || has('n')) && (n.n === SETTINGS && n.a) !== this.settingsShown.has(n.id)) {
      if (this.settingsShown.has(n.id)) this.settingsShown.delete(n.id);
      else this.settingsShown.add(n.id);
      this.settingsChanged();
    }
    if ((n.dr || el.drift) && (has('r') || has('dr') || has('a'))) this.drift(el, n);
    if (has('an')) {
      el.classList.toggle('anim', n.an);
      this.feedback.flag(n);
    }
    if (n.im && has('im')) this.image(el, n);
    if (n.tg && (has('tg') || has('r'))) this.toggle(el, n);
    if (n.sl && (has('sl') || has('r'))) this.slider(el, n);
    if (n.sb && (has('sb') || has('r'))) this.scrollbar(el, n);
    if (n.tx && has('tx')) {
      const before = fields ? el.txBox?.textContent : undefined;
      this.text(el, n);
      this.feedback.text(el, n, before);
    } else if (n.tx && has('r') && this.textScale !== 1) {
      // A larger text's size depends on its box, so a moved or resized box fits it again.
      this.text(el, n);
    }
    if (n.in && (has('in') || has('r'))) this.input(el, n);
    if (n.bt && has('bt')) {
      el.classList.add('btn');
      el.classList.toggle('off', !n.bt.i);
    }
    if (n.dg && has('dg')) {
      el.style.opacity = String(n.dg.al);
      el.classList.toggle('nohit', !n.dg.b);
      el.classList.toggle('gdis', !n.dg.i);
    }
    if (has('pt') && n.pt) el.classList.add('ptr');
    // What a touch lands on: pictures and controls. Plain containers and text alone let it through,
    // so a label over a card or the tip line over a panel never swallows a tap.
    el.classList.toggle('hit', !!(n.im || n.bt || n.tg || n.sl || n.sb || n.in || n.pt));
  }

  settingsChanged() {
    document.body.classList.toggle('settings-shown', this.settingsShown.size > 0);
  }

  // Where a node sits. A node placed once keeps left and top; one that moves (a floating number, a
  // sliding panel) goes by a transform from then on, which the browser moves without laying out the
  // page again, on a layer of its own. Its origin goes with it, so that a pop or a shake still scales
  // and turns it about its own middle.
  place(el, n) {
    const [x, y, w, h] = n.r;
    if (!el.moves && el.placed && (el.placed[0] !== x || el.placed[1] !== y)) {
      el.moves = true;
      el.style.left = '0';
      el.style.top = '0';
      el.style.willChange = 'transform';
    }
    if (el.moves) {
      el.style.transform = `translate(${x}px, ${stretched(y)})`;
      el.style.transformOrigin = `${x + w / 2}px ${stretched(y + h / 2)}`;
    } else {
      el.style.left = px(x);
      el.style.top = stretched(y);
      el.placed = [x, y];
    }
    el.style.width = px(w);
    el.style.height = stretched(h);
  }

  // A drifting node (a floating number) moves from where it was placed at the game's velocity, by the
  // browser's own animation on the compositor, so its frames need neither a message nor a layout; each
  // new placement or showing starts it again from there. It moves a step on each beat.
  drift(el, n) {
    el.drift?.cancel();
    el.drift = null;
    const [vx, vy] = n.dr || [0, 0];
    if ((!vx && !vy) || !n.a || (n.n === FLOATING && lessMotion?.matches)) return;
    const ky = Number(document.documentElement.style.getPropertyValue('--ky')) || 1;
    const to = `${vx * DRIFT_S}px ${vy * DRIFT_S * ky}px`;
    el.drift = el.animate([{ translate: '0 0' }, { translate: to }], {
      duration: DRIFT_S * 1000,
      fill: 'forwards',
      easing: `steps(${Math.round((DRIFT_S * 1000) / BEAT_MS)})`,
    });
    el.drift.startTime = onBeat(document.timeline.currentTime ?? performance.now());
  }

  layer(el, key, cls) {
    if (!el[key]) {
      el[key] = typeof cls === 'string' ? div(cls) : cls();
      // Text stays above pictures and controls; inputs above everything of the node itself.
      const order = ['im', 'tgBox', 'slBox', 'sbBox', 'txBox', 'inBox'];
      const mine = order.indexOf(key);
      let next = null;
      for (const k of order.slice(mine + 1)) if (el[k]) { next = el[k]; break; }
      el.w.insertBefore(el[key], next);
    }
    return el[key];
  }

  image(el, n) {
    const im = this.layer(el, 'im', 'im');
    // The same picture in the same tint: only how much of it shows can have changed (a health bar),
    // and the picture is left as it is drawn.
    const look = `${n.im.sp}|${n.im.c}`;
    if (im.look !== look) {
      im.look = look;
      this.picture(im, n);
    }
    const f = Math.max(0, Math.min(1, n.im.f));
    im.style.clipPath = f < 1 ? `inset(0 ${((1 - f) * 100).toFixed(3)}% 0 0)` : '';
  }

  picture(im, n) {
    const tint = rgba(n.im.c);
    const entry = this.sprites.resolve(n.im.sp);
    im.className = 'im';
    im.replaceChildren();
    im.style.removeProperty('background');
    im.style.backgroundColor = '';
    im.style.removeProperty('mask-image');
    im.style.removeProperty('-webkit-mask-image');
    im.style.rotate = '';
    im.style.setProperty('--hue', '');
    im.dataset.sprite = n.im.sp;
    if (!n.im.sp) {
      im.style.backgroundColor = cssColor(n.im.c);
    } else if (entry && entry.gradient) {
      // A backdrop: colours top to bottom, with two ridges of hills along the bottom.
      im.classList.add('backdrop');
      im.style.background = `linear-gradient(180deg, ${entry.gradient.map((c) => tinted(c, tint)).join(', ')})`;
      if (entry.ridge) {
        for (const cls of ['ridge far', 'ridge near']) {
          const r = div(cls);
          r.style.backgroundColor = tinted(entry.ridge, tint);
          im.appendChild(r);
        }
      }
    } else if (entry && entry.icon) {
      im.classList.add('icon');
      const url = `url("${iconUrl(entry.icon)}")`;
      im.style.setProperty('-webkit-mask-image', url);
      im.style.setProperty('mask-image', url);
      im.style.backgroundColor = tinted(entry.color || '#FFFFFF', tint);
      if (entry.rotate) im.style.rotate = entry.rotate + 'deg';
    } else if (entry && entry.panel) {
      im.classList.add('panel');
      im.style.backgroundColor = tinted(entry.panel, tint);
    } else {
      // Unmapped: a striped tile in a colour of its own, with the picture's name on it.
      im.classList.add('ph');
      im.style.setProperty('--hue', String(placeholderHue(n.im.sp)));
      const label = div('ph-label');
      label.textContent = n.im.sp.split('/').pop();
      im.appendChild(label);
    }
    if (n.im.sp) im.style.opacity = String(tint[3] / 255);
    else im.style.opacity = '';
  }

  text(el, n) {
    const box = this.layer(el, 'txBox', 'tx');
    const t = n.tx;
    box.style.color = cssColor(t.c);
    const runs = parseRichText(t.s);
    // Fitted to the box as designed; a taller screen's stretched box only leaves more room.
    const size =
      this.textScale === 1 ? t.z : fittedSize(runs.map((r) => r.text).join(''), t.z, this.textScale, n.r[2], n.r[3]);
    box.style.fontSize = readable(size);
    box.style.justifyContent = ALIGN[t.al] ?? 'center';
    box.style.textAlign = TEXT_ALIGN[t.al] ?? 'center';
    if (box.shows === t.s) return;
    box.shows = t.s;
    // Plain text that was plain text: the words change in place, with no new elements to style.
    if (runs.length === 1 && !runs[0].color && box.plain) {
      box.plain.data = runs[0].text;
      return;
    }
    const inner = document.createElement('span');
    box.plain = null;
    for (const run of runs) {
      if (!run.color) {
        const words = document.createTextNode(run.text);
        if (runs.length === 1) box.plain = words;
        inner.appendChild(words);
      } else {
        const s = document.createElement('span');
        s.style.color = run.color;
        s.textContent = run.text;
        inner.appendChild(s);
      }
    }
    box.replaceChildren(inner);
  }

  toggle(el, n) {
    const box = this.layer(el, 'tgBox', () => {
      const b = div('tg-box');
      b.appendChild(div('tg-mark'));
      return b;
    });
    const side = Math.min(n.r[3], 72);
    box.style.width = px(side);
    box.style.height = px(side);
    el.classList.add('tg');
    el.classList.toggle('on', n.tg.on);
    el.classList.toggle('off', !n.tg.i);
  }

  slider(el, n) {
    const box = this.layer(el, 'slBox', () => {
      const b = div('sl');
      b.fill = div('sl-fill');
      b.handle = div('sl-handle');
      b.append(div('sl-track'), b.fill, b.handle);
      return b;
    });
    el.classList.add('slider');
    const { v, lo, hi } = n.sl;
    this.sliderAt(box, hi > lo ? (v - lo) / (hi - lo) : 0, n.r[3]);
  }

  // Also used while dragging, before the game's answer arrives.
  sliderAt(box, share, height) {
    const s = Math.max(0, Math.min(1, share));
    box.fill.style.width = (s * 100).toFixed(3) + '%';
    box.handle.style.left = (s * 100).toFixed(3) + '%';
    const side = Math.max(24, Math.min(height, 90));
    box.handle.style.width = px(side);
    box.handle.style.height = px(side);
  }

  scrollbar(el, n) {
    const box = this.layer(el, 'sbBox', () => {
      const b = div('sb');
      b.handle = div('sb-handle');
      b.appendChild(b.handle);
      return b;
    });
    el.classList.add('scroll');
    this.scrollAt(box, n, n.sb.v);
  }

  scrollAt(box, n, value) {
    const vertical = n.r[3] >= n.r[2];
    const size = Math.max(0.05, Math.min(1, n.sb.s));
    const pos = Math.max(0, Math.min(1, value)) * (1 - size);
    box.classList.toggle('vertical', vertical);
    const h = box.handle.style;
    if (vertical) {
      h.left = '0';
      h.width = '100%';
      h.top = (pos * 100).toFixed(3) + '%';
      h.height = (size * 100).toFixed(3) + '%';
    } else {
      h.top = '0';
      h.height = '100%';
      h.left = (pos * 100).toFixed(3) + '%';
      h.width = (size * 100).toFixed(3) + '%';
    }
  }

  input(el, n) {
    const field = this.layer(el, 'inBox', () => {
      const i = document.createElement('input');
      i.className = 'in';
      i.autocomplete = 'off';
      i.spellcheck = false;
      i.setAttribute('autocapitalize', 'off');
      i.enterKeyHint = 'done';
      this.inputs?.attach(i, el);
      return i;
    });
    const s = n.in;
    field.type = s.pw ? 'password' : 'text';
    field.placeholder = s.ph;
    if (s.lim > 0) field.maxLength = s.lim;
    else field.removeAttribute('maxlength');
    // The player's own typing wins while the field has the focus.
    if (document.activeElement !== field) field.value = s.s;
    field.style.fontSize = readable(Math.max(20, Math.min(n.r[3] * 0.5, 64)));
  }
}
