// The larger-text sizes: as large as asked while the text fits its box, never below the game's own.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { fittedSize } from '../js/text_fit.js';

test('a text grows with the setting while it fits, and shrinks back towards its own size when not', () => {
  const cases = [
    // text, size, scale, width, height, want
    ['金币:1.2346亿', 42, 1.3, 440, 80, 55], // room to spare: the whole 30 %
    ['金币:1.2346亿', 42, 1.15, 440, 80, 48],
    ['金币:1.2346亿', 42, 1.3, 330, 80, 45], // narrower: as large as still keeps one line
    ['一二三四五六七八九十', 40, 1.3, 400, 60, 40], // full at its own size: stays there, no smaller
    ['第一行\n第二行', 30, 1.3, 400, 80, 32], // two lines must fit the height
    ['abc', 30, 1, 10, 10, 30], // the designed size needs no fitting
    ['abc', 30, 1.3, 0, 0, 39], // a box of no size holds no limit
  ];
  for (const [text, size, scale, w, h, want] of cases)
    assert.equal(fittedSize(text, size, scale, w, h), want, `${text} ${size}×${scale} in ${w}×${h}`);
});
