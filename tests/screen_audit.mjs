// What a phone screen must give its player, checked on the page as it is drawn now: every control takes
// a fingertip (44 × 44 CSS px) and stands apart from the next (8 px; scrollbars only show where a list
// is, since lists scroll by a swipe on their content), every text is at least 12 px,
// reads against what is behind it (4.5:1, 3:1 for large text), stays inside its box and under nothing
// else, and no band of the screen is left empty. `auditScreen(page)` returns the faults found, each
// naming the node; what lies under an open dialog's shade is that dialog's backdrop, not the screen.

export const limits = {
  minTarget: 44,
  minGap: 8,
  minText: 12,
  bodyContrast: 4.5,
  largeContrast: 3,
  largeText: 24,
  maxEmptyBand: 0.05,
};

// Runs in the page: the texts to judge (with the colours they are drawn in) and the faults that need no
// picture. Every descendant of the canvas takes the pointer for the covering checks, as painted.
function collect(limits) {
  const canvasEl = document.getElementById('canvas');
  const vw = window.innerWidth;
  const vh = window.innerHeight;
  const scale = Number(getComputedStyle(document.documentElement).getPropertyValue('--scale') || 1);
  const faults = [];
  const nodeOf = (el) => (el && el.closest ? el.closest('#canvas .n') : null);
  const label = (el) => {
    const names = [];
    for (let e = nodeOf(el); e; e = e.parentElement?.closest('#canvas .n')) names.unshift(e.dataset.name);
    return names.join('/');
  };
  const opacityOf = (el) => {
    let o = 1;
    for (let e = el; e && e !== canvasEl; e = e.parentElement) {
      const s = getComputedStyle(e);
      if (s.display === 'none' || s.visibility === 'hidden') return 0;
      o *= Number(s.opacity);
    }
    return o;
  };
  // Whether box a (a DOMRect or [left, top, right, bottom]) holds box b whole.
  const edges = (r) => (Array.isArray(r) ? r : [r.left, r.top, r.right, r.bottom]);
  const contains = (a, b) => {
    const [al, at, ar, ab] = edges(a);
    const [bl, bt, br, bb] = edges(b);
    return al <= bl + 0.5 && at <= bt + 0.5 && ar >= br - 0.5 && ab >= bb - 0.5;
  };
  const onScreen = (r) => r.width > 0.5 && r.height > 0.5 && r.right > 0 && r.bottom > 0 && r.left < vw && r.top < vh;
  // Floating damage numbers drift where they like for half a second, and a list's rows scroll partly
  // out of its view (under the header above it, say) on their way.
  const drifting = (el) => {
    if (el.closest('[data-name="伤害显示"]')) return true;
    const content = el.closest('[data-name="内容"]');
    const view = content?.parentElement?.closest('.n');
    return !!view && !contains(view.getBoundingClientRect(), el.getBoundingClientRect());
  };

  // A dialog's shade: a node that blocks input below it and covers (nearly) the whole canvas.
  const canvasBox = canvasEl.getBoundingClientRect();
  const isShade = (n) => {
    if (!n || !n.classList.contains('n') || n.classList.contains('nohit')) return false;
    const m = window.__idle.model.get(Number(n.dataset.id));
    if (!m || !m.dg || !m.dg.b) return false;
    const r = n.getBoundingClientRect();
    return r.width >= canvasBox.width * 0.95 && r.height >= canvasBox.height * 0.9;
  };
  const shadeAbove = (hitNode, target) => {
    for (let e = hitNode; e; e = e.parentElement?.closest('#canvas .n')) if (isShade(e) && !e.contains(target)) return e;
    return null;
  };
  // What draws at a point: pictures, glyphs and the controls' own parts, not the bare node boxes.
  const drawing = (el) => {
    if (!el || !canvasEl.contains(el) || el === canvasEl) return false;
    if (el.classList.contains('n') || el.classList.contains('w') || el.classList.contains('tx')) return false;
    if (el.classList.contains('im')) {
      const s = getComputedStyle(el);
      const transparent = s.backgroundColor === 'rgba(0, 0, 0, 0)' && s.backgroundImage === 'none';
      return !transparent && opacityOf(el) > 0.05;
    }
    return opacityOf(el) > 0.05;
  };

  // The page's own sheet takes the rule: its content policy refuses inline styles.
  const sheet = document.styleSheets[0];
  const probe = sheet.insertRule('#canvas, #canvas * { pointer-events: auto !important; }', sheet.cssRules.length);
  // What draws above `self` (an element of node `node`, with box `box`) at a point: `beneath` when a
  // dialog's shade or a page or panel laid over the whole box hides it (it belongs to the screen
  // below), else the first other node drawn over it as `cover`.
  const layersAbove = (x, y, self, node, box) => {
    let cover = null;
    for (const el of document.elementsFromPoint(x, y)) {
      if (el === self || self.contains(el)) break;
      if (!drawing(el)) continue;
      const owner = nodeOf(el);
      if (!owner || owner.contains(node)) continue;
      if (shadeAbove(owner, node) || contains(owner.getBoundingClientRect(), box)) return { beneath: true };
      cover = cover || owner;
    }
    return { cover };
  };

  const texts = [];
  const glyphRects = [];
  for (const tx of canvasEl.querySelectorAll('.tx')) {
    const span = tx.firstElementChild;
    if (!span || !tx.textContent.trim() || drifting(tx)) continue;
    const alpha = opacityOf(tx);
    if (alpha < 0.05) continue;
    const r = span.getBoundingClientRect();
    if (!onScreen(r)) continue;
    const node = nodeOf(tx);
    const name = label(tx);
    // Is it beneath an open dialog, or under something else?
    const points = [
      [r.left + r.width / 2, r.top + r.height / 2],
      [r.left + r.width * 0.2, r.top + r.height / 2],
      [r.left + r.width * 0.8, r.top + r.height / 2],
    ].filter(([x, y]) => x >= 0 && y >= 0 && x < vw && y < vh);
    let beneath = false;
    let cover = null;
    for (const [x, y] of points) {
      const above = layersAbove(x, y, span, node, r);
      if (above.beneath) beneath = true;
      else if (above.cover && !cover) cover = above.cover;
    }
    if (beneath) continue;
    glyphRects.push(r);
    const box = tx.getBoundingClientRect();
    const size = parseFloat(getComputedStyle(tx).fontSize) * scale;
    if (size < limits.minText - 0.05) faults.push({ node: name, check: 'text size', detail: `${size.toFixed(1)} px` });
    if (cover) faults.push({ node: name, check: 'text under another widget', detail: label(cover) });
    const out = r.top < box.top - 1 || r.bottom > box.bottom + 1 || r.left < box.left - 1 || r.right > box.right + 1;
    const offCanvas = r.top < canvasBox.top - 1 || r.bottom > canvasBox.bottom + 1;
    if (out || offCanvas)
      faults.push({
        node: name,
        check: 'text outside its box',
        detail: `text ${r.width.toFixed(0)}×${r.height.toFixed(0)} in a box of ${box.width.toFixed(0)}×${box.height.toFixed(0)}`,
      });
    // A control that cannot be used now is drawn dimmed on purpose; its caption is not body text.
    const inactive = !!tx.closest('.n.btn.off, .n.tg.off, .gdis');
    if (!inactive) {
      const colours = new Set([getComputedStyle(tx).color]);
      for (const s of span.querySelectorAll('span')) colours.add(getComputedStyle(s).color);
      texts.push({
        node: name,
        rect: [Math.max(0, r.left), Math.max(0, r.top), Math.min(vw, r.right), Math.min(vh, r.bottom)],
        colours: [...colours],
        alpha,
        large: size >= limits.largeText,
      });
    }
  }
  // Controls hidden by a dialog or a page over them are the screen below's.
  const hidden = new Set();
  for (const el of canvasEl.querySelectorAll('.n.btn, .n.tg, .n.slider, .n.ptr, .in')) {
    const n = nodeOf(el);
    const r = el.getBoundingClientRect();
    if (!n || !onScreen(r)) continue;
    const cx = r.left + r.width / 2;
    const cy = r.top + r.height / 2;
    if (cx < 0 || cy < 0 || cx >= vw || cy >= vh) continue;
    if (layersAbove(cx, cy, el, n, r).beneath) hidden.add(el);
  }
  sheet.deleteRule(probe);

  // Controls, with the touch each takes: what a tap at points over a 44-px square around its middle
  // (or over the control, if larger) reaches must be the control.
  const targets = [];
  for (const el of canvasEl.querySelectorAll('.n.btn, .n.tg, .n.slider, .n.ptr, .in')) {
    const n = nodeOf(el);
    if (!n || n.closest('.nohit, .gdis') || drifting(n) || opacityOf(n) < 0.05) continue;
    const r = el.getBoundingClientRect();
    if (!onScreen(r)) continue;
    const cx = r.left + r.width / 2;
    const cy = r.top + r.height / 2;
    if (cx < 0 || cy < 0 || cx >= vw || cy >= vh) continue;
    if (hidden.has(el)) continue;
    const w = Math.max(r.width, limits.minTarget);
    const h = Math.max(r.height, limits.minTarget);
    const hit = [cx - w / 2, cy - h / 2, cx + w / 2, cy + h / 2];
    const name = label(n);
    let missed = null;
    for (const fx of [0.04, 0.5, 0.96])
      for (const fy of [0.04, 0.5, 0.96]) {
        const x = hit[0] + (hit[2] - hit[0]) * fx;
        const y = hit[1] + (hit[3] - hit[1]) * fy;
        if (x < 0 || y < 0 || x >= vw || y >= vh || missed) continue;
        const at = document.elementFromPoint(x, y);
        const owner = nodeOf(at);
        if (owner && n.contains(owner)) continue;
        // A smaller control laid on this one (a button on its row) rightly takes its own taps.
        const laid = owner?.closest('.n.btn, .n.tg, .n.slider, .n.ptr');
        if (laid && contains(r, laid.getBoundingClientRect())) continue;
        missed = at && owner ? label(owner) : at ? at.id || at.tagName.toLowerCase() : 'nothing';
      }
    if (missed)
      faults.push({
        node: name,
        check: 'touch target under 44×44 px',
        detail: `drawn ${r.width.toFixed(0)}×${r.height.toFixed(0)}, a tap near its edge reaches ${missed}`,
      });
    targets.push({ el: n, name, hit });
  }
  for (let i = 0; i < targets.length; i++)
    for (let j = i + 1; j < targets.length; j++) {
      const a = targets[i];
      const b = targets[j];
      if (a.el.contains(b.el) || b.el.contains(a.el)) continue;
      // A control laid on a larger one (a row's buttons on the row) is told apart by the taps above.
      if (contains(a.hit, b.hit) || contains(b.hit, a.hit)) continue;
      const dx = Math.max(0, b.hit[0] - a.hit[2], a.hit[0] - b.hit[2]);
      const dy = Math.max(0, b.hit[1] - a.hit[3], a.hit[1] - b.hit[3]);
      const gap = Math.max(dx, dy);
      if (gap < limits.minGap - 0.5)
        faults.push({ node: a.name, check: 'targets closer than 8 px', detail: `${b.name} ${gap.toFixed(1)} px away` });
    }

  // Empty bands: rows of the window where nothing of the game draws.
  const rows = new Uint8Array(Math.ceil(vh));
  const mark = (r) => {
    if (!onScreen(r)) return;
    for (let y = Math.max(0, Math.floor(r.top)); y < Math.min(vh, Math.ceil(r.bottom)); y++) rows[y] = 1;
  };
  for (const el of canvasEl.querySelectorAll('.im, .tg-box, .sl, .sb, .in')) if (drawing(el)) mark(el.getBoundingClientRect());
  for (const r of glyphRects) mark(r);
  let run = 0;
  let worst = { len: 0, at: 0 };
  for (let y = 0; y <= rows.length; y++) {
    if (y < rows.length && !rows[y]) {
      run++;
      continue;
    }
    if (run > worst.len) worst = { len: run, at: y - run };
    run = 0;
  }
  if (worst.len > vh * limits.maxEmptyBand)
    faults.push({
      node: '(screen)',
      check: 'empty band',
      detail: `${worst.len} px (${((100 * worst.len) / vh).toFixed(1)} %) empty from y = ${worst.at}`,
    });
  return { faults, texts };
}

// Runs in the page: the contrast of each text against the picture of the screen without its texts.
async function contrasts({ png, texts, limits }) {
  const bitmap = await createImageBitmap(new Blob([Uint8Array.from(atob(png), (c) => c.charCodeAt(0))], { type: 'image/png' }));
  const c = new OffscreenCanvas(bitmap.width, bitmap.height);
  const g = c.getContext('2d', { willReadFrequently: true });
  g.drawImage(bitmap, 0, 0);
  const k = bitmap.width / window.innerWidth;
  const lum = ([r, gg, b]) => {
    const ch = (v) => {
      const s = v / 255;
      return s <= 0.03928 ? s / 12.92 : ((s + 0.055) / 1.055) ** 2.4;
    };
    return 0.2126 * ch(r) + 0.7152 * ch(gg) + 0.0722 * ch(b);
  };
  const ratio = (a, b) => {
    const [hi, lo] = lum(a) > lum(b) ? [lum(a), lum(b)] : [lum(b), lum(a)];
    return (hi + 0.05) / (lo + 0.05);
  };
  const parse = (css) => {
    const m = /rgba?\(([\d.]+),?\s*([\d.]+),?\s*([\d.]+)(?:\s*[,/]\s*([\d.]+))?/.exec(css);
    return m ? [Number(m[1]), Number(m[2]), Number(m[3]), m[4] === undefined ? 1 : Number(m[4])] : [255, 255, 255, 1];
  };
  const faults = [];
  for (const t of texts) {
    const [x0, y0, x1, y1] = t.rect.map((v) => Math.round(v * k));
    const w = Math.max(1, x1 - x0);
    const h = Math.max(1, y1 - y0);
    const px = g.getImageData(x0, y0, w, h).data;
    let sum = [0, 0, 0];
    let count = 0;
    for (let i = 0; i < px.length; i += 4 * 3) {
      sum[0] += px[i];
      sum[1] += px[i + 1];
      sum[2] += px[i + 2];
      count++;
    }
    const bg = sum.map((v) => v / Math.max(1, count));
    const need = t.large ? limits.largeContrast : limits.bodyContrast;
    for (const css of t.colours) {
      const [r, gg, b, a] = parse(css);
      const al = a * t.alpha;
      const fg = [r * al + bg[0] * (1 - al), gg * al + bg[1] * (1 - al), b * al + bg[2] * (1 - al)];
      const got = ratio(fg, bg);
      if (got < need)
        faults.push({
          node: t.node,
          check: 'contrast',
          detail: `${got.toFixed(2)}:1 (needs ${need}:1), ${css} on rgb(${bg.map((v) => Math.round(v)).join(' ')})`,
        });
    }
  }
  return faults;
}

// Every fault of the screen shown now; `screenshot` is where the picture goes (it is taken anyway, for
// the contrast, with the texts hidden for a moment). The game goes on playing meanwhile: when a dialog
// opens (a trial reward offer, say) between the reading of the page and its picture, the picture would
// judge texts against a screen they are no longer on, so the reading is taken again until the texts seen
// before and after the picture are the same.
export async function auditScreen(page, { screenshot } = {}) {
  if (screenshot) await page.screenshot({ path: screenshot });
  const hide = (on) =>
    page.evaluate((hidden) => {
      const sheet = document.styleSheets[0];
      if (hidden) sheet.insertRule('#canvas .tx { visibility: hidden !important; }', sheet.cssRules.length);
      else sheet.deleteRule(sheet.cssRules.length - 1);
    }, on);
  const seen = ({ texts }) => texts.map((t) => t.node).sort().join('\n');
  let reading = await page.evaluate(collect, limits);
  for (let attempt = 0; ; attempt++) {
    await hide(true);
    const png = (await page.screenshot({ animations: 'disabled' })).toString('base64');
    await hide(false);
    const after = await page.evaluate(collect, limits);
    if (seen(after) === seen(reading) || attempt === 4)
      return [...reading.faults, ...(await page.evaluate(contrasts, { png, texts: reading.texts, limits }))];
    reading = after;
  }
}
