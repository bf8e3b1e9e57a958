// The rich-text colour tags <color=#RRGGBB> and <color=#RRGGBBAA> … </color>, nested, as runs of
// plain text with a colour each (null: the text widget's own colour). Anything else that looks like
// a tag stays text, as the engine shows it.

const OPEN = /^<color=#([0-9a-fA-F]{6}|[0-9a-fA-F]{8})>/;
const CLOSE = '</color>';

export function parseRichText(text) {
  const runs = [];
  const stack = [];
  let buf = '';
  const flush = () => {
    if (!buf) return;
    const color = stack.length ? stack[stack.length - 1] : null;
    const last = runs[runs.length - 1];
    if (last && last.color === color) last.text += buf;
    else runs.push({ text: buf, color });
    buf = '';
  };
  let i = 0;
  while (i < text.length) {
    if (text[i] === '<') {
      const rest = text.slice(i, i + 20);
      const m = OPEN.exec(rest);
      if (m) {
        flush();
        stack.push(cssColor(m[1]));
        i += m[0].length;
        continue;
      }
      if (rest.startsWith(CLOSE) && stack.length) {
        flush();
        stack.pop();
        i += CLOSE.length;
        continue;
      }
    }
    buf += text[i++];
  }
  flush();
  return runs;
}

// "RRGGBB" or "RRGGBBAA" as a CSS colour.
export function cssColor(hex) {
  const r = parseInt(hex.slice(0, 2), 16);
  const g = parseInt(hex.slice(2, 4), 16);
  const b = parseInt(hex.slice(4, 6), 16);
  const a = hex.length >= 8 ? parseInt(hex.slice(6, 8), 16) / 255 : 1;
  return a >= 1 ? `rgb(${r} ${g} ${b})` : `rgb(${r} ${g} ${b} / ${round3(a)})`;
}

// [r, g, b, a] on 0..255 from "RRGGBBAA".
export function rgba(hex) {
  return [0, 2, 4, 6].map((i) => parseInt(hex.slice(i, i + 2), 16));
}

function round3(x) {
  return Math.round(x * 1000) / 1000;
}
