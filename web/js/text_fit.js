// Larger text without leaving the box: the size a text is drawn at when the player asked for texts
// scale times larger, brought down until the text fits its node's rectangle, and never below the size
// the game gave it (which the game laid out to fit). Estimated from the characters rather than
// measured, so it needs no layout pass and holds for texts that are hidden when they change.

const LINE_HEIGHT = 1.25; // as .tx in style.css

// Ranges drawn a full em wide: the Hangul jamo, punctuation and symbols (arrows, circled digits),
// the CJK blocks and syllables, the full-width forms and emoji. Everything else counts 0.6 em, a
// little wider than most Latin letters and digits.
const WIDE = [
  [0x1100, 0x115f], [0x2000, 0x2bff], [0x2e80, 0xa4cf], [0xac00, 0xd7a3], [0xf900, 0xfaff],
  [0xfe30, 0xfe4f], [0xff00, 0xff60], [0xffe0, 0xffe6], [0x1f000, 0x10ffff],
];

function charEm(code) {
  for (const [lo, hi] of WIDE) if (code >= lo && code <= hi) return 1;
  return 0.6;
}

// The lines the text takes at `size` in a box `width` wide, wrapping anywhere as the style does.
function lineCount(lines, size, width) {
  let count = 0;
  for (const ems of lines) count += Math.max(1, Math.ceil((ems * size) / Math.max(1, width) - 1e-9));
  return count;
}

export function fittedSize(text, size, scale, width, height) {
  const wanted = Math.round(size * scale);
  if (!(scale > 1) || !(width > 0) || !(height > 0)) return wanted;
  const lines = text.split('\n').map((l) => {
    let ems = 0;
    for (const ch of l) ems += charEm(ch.codePointAt(0));
    return ems;
  });
  for (let s = wanted; s > size; s--) {
    if (lineCount(lines, s, width) * s * LINE_HEIGHT <= height) return s;
  }
  return size;
}
