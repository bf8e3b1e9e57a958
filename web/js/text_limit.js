// Text limits count UTF-16 units, as the game does: a character outside the Basic Multilingual Plane
// (most emoji) counts two, and a character is never split.
export function cutToUtf16(text, limit) {
  if (!(limit > 0) || text.length <= limit) return text;
  let units = 0;
  let out = '';
  for (const ch of text) {
    if (units + ch.length > limit) break;
    units += ch.length;
    out += ch;
  }
  return out;
}
