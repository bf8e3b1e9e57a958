// The browser's tree model and rich-text parser, without a browser.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { TreeModel, ProtocolError } from '../js/model.js';
import { parseRichText, cssColor } from '../js/richtext.js';
import { cutToUtf16 } from '../js/text_limit.js';

const full = (nodes) => ({ v: 1, t: 'full', nodes });
const diff = (...ops) => ({ v: 1, t: 'diff', ops });

// root(1) ─ a(2) ─ a1(3)
//         └ b(4)
function start() {
  const m = new TreeModel();
  m.apply(full([
    { id: 1, p: 0, n: '' },
    { id: 2, p: 1, n: 'a', tx: { s: '甲', z: 30, c: 'FFFFFFFF', al: 1 } },
    { id: 3, p: 2, n: 'a1' },
    { id: 4, p: 1, n: 'b', a: false },
  ]));
  return m;
}

const shape = (m, id = m.root) => {
  const n = m.get(id);
  return n.kids.length ? `${n.n || 'root'}(${n.kids.map((k) => shape(m, k)).join(' ')})` : n.n;
};

test('a full message builds the tree in order with defaults filled in', () => {
  const m = start();
  assert.equal(shape(m), 'root(a(a1) b)');
  assert.equal(m.get(4).a, false);
  assert.equal(m.get(3).a, true);
  assert.deepEqual(m.get(3).r, [0, 0, 0, 0]);
  assert.equal(m.find('a/a1').id, 3);
  assert.equal(m.shown(3), true);
  assert.equal(m.shown(4), false);
});

test('ops apply in order: add, set, ord with moves and detaches, rm', () => {
  const cases = [
    { name: 'add appends', ops: [['add', { id: 5, p: 1, n: 'c' }]], want: 'root(a(a1) b c)' },
    { name: 'add then ord places it', ops: [['add', { id: 5, p: 1, n: 'c' }], ['ord', 1, [5, 2, 4]]], want: 'root(c a(a1) b)' },
    { name: 'ord moves from another parent', ops: [['ord', 4, [3]]], want: 'root(a b(a1))' },
    { name: 'ord detaches, a later ord places', ops: [['ord', 2, []], ['ord', 4, [3]]], want: 'root(a b(a1))' },
    { name: 'detach then rm', ops: [['ord', 2, []], ['rm', 3]], want: 'root(a b)' },
    { name: 'rm takes the subtree', ops: [['rm', 2]], want: 'root(b)' },
    { name: 'swap parent and child', ops: [['ord', 2, []], ['ord', 1, [3, 4]], ['ord', 3, [2]]], want: 'root(a1(a) b)' },
    { name: 'destroy and recreate under the same name', ops: [['rm', 2], ['add', { id: 9, p: 1, n: 'a' }], ['ord', 1, [9, 4]]], want: 'root(a b)' },
  ];
  for (const c of cases) {
    const m = start();
    m.apply(diff(...c.ops));
    assert.equal(shape(m), c.want, c.name);
  }
});

test('set overwrites only the fields it names; a widget comes whole', () => {
  const m = start();
  m.apply(diff(['set', 2, { r: [1, 2, 3, 4], tx: { s: '乙', z: 40, c: 'FF0000FF', al: 0 } }], ['set', 4, { a: true }]));
  assert.deepEqual(m.get(2).r, [1, 2, 3, 4]);
  assert.equal(m.get(2).tx.s, '乙');
  assert.equal(m.get(2).n, 'a');
  assert.equal(m.get(4).a, true);
  // A drift stays through other fields until one names it; one that is not a pair is no drift.
  m.apply(diff(['set', 3, { dr: [0, -200] }], ['set', 3, { r: [5, 6, 7, 8] }]));
  assert.deepEqual(m.get(3).dr, [0, -200]);
  m.apply(diff(['set', 3, { dr: [0] }]));
  assert.equal(m.get(3).dr, null);
});

test('messages that do not fit the tree are refused', () => {
  const bad = [
    { v: 2, t: 'diff', ops: [] },
    { v: 1, t: 'what' },
    diff(['add', { id: 9, p: 77, n: 'x' }]),
    diff(['add', { id: 3, p: 1, n: 'again' }]),
    diff(['rm', 1]),
    diff(['rm', 99]),
    diff(['ord', 3, [2]]), // would put a node below itself
    diff(['ord', 2, [99]]),
    diff(['explode', 2]),
  ];
  for (const msg of bad) assert.throws(() => start().apply(msg), ProtocolError, JSON.stringify(msg));
  assert.throws(() => new TreeModel().apply(diff()), ProtocolError);
});

test('the listener hears every change', () => {
  const heard = [];
  const m = new TreeModel({
    reset: () => heard.push('reset'),
    added: (n) => heard.push('add ' + n.id),
    removed: (n, gone) => heard.push('rm ' + gone.map((g) => g.id).join(',')),
    ordered: (n, loose) => heard.push('ord ' + n.id + ' loose ' + loose.map((l) => l.id).join(',')),
    changed: (n, f) => heard.push('set ' + n.id + ' ' + Object.keys(f).join(',')),
  });
  m.apply(full([{ id: 1, p: 0, n: '' }, { id: 2, p: 1, n: 'a' }, { id: 3, p: 2, n: 'b' }]));
  m.apply(diff(['set', 3, { n: 'c' }], ['ord', 2, []], ['rm', 2], ['rm', 3]));
  assert.deepEqual(heard, ['reset', 'add 1', 'add 2', 'add 3', 'set 3 n', 'ord 2 loose 3', 'rm 2', 'rm 3']);
});

test('rich text: colour tags nest, close, and odd tags stay text', () => {
  const cases = [
    ['纯文本', [['纯文本', null]]],
    ['攻击<color=#00FF01FF>+10</color>点', [['攻击', null], ['+10', cssColor('00FF01FF')], ['点', null]]],
    ['<color=#FF0000>红<color=#0000FF80>蓝</color>红</color>', [['红', cssColor('FF0000')], ['蓝', cssColor('0000FF80')], ['红', cssColor('FF0000')]]],
    ['a<b>b</b>', [['a<b>b</b>', null]]],
    ['x</color>y', [['x</color>y', null]]],
    ['<color=red>z', [['<color=red>z', null]]],
    ['未闭合<color=#FFFFFFFF>白', [['未闭合', null], ['白', cssColor('FFFFFFFF')]]],
    ['', []],
  ];
  for (const [text, want] of cases)
    assert.deepEqual(parseRichText(text).map((r) => [r.text, r.color]), want, text);
  assert.equal(cssColor('FF000080'), 'rgb(255 0 0 / 0.502)');
  assert.equal(cssColor('00FF01FF'), 'rgb(0 255 1)');
});

test('text limits count UTF-16 units and never split a pair, as the game does', () => {
  const cases = JSON.parse(readFileSync(new URL('./text_limits.json', import.meta.url), 'utf8'));
  assert.ok(cases.length > 0);
  for (const c of cases) assert.equal(cutToUtf16(c.text, c.limit), c.kept, `${c.text} / ${c.limit}`);
});
