// The sprite table: every picture it names exists in the icon set, and every resource path the game
// loads resolves.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { fileURLToPath } from 'node:url';
import { SpriteTable, placeholderHue } from '../js/sprites.js';

const here = (p) => fileURLToPath(new URL(p, import.meta.url));
const table = JSON.parse(fs.readFileSync(here('../../assets/sprites.json'), 'utf8'));
const sprites = new SpriteTable(table);

test('every icon the table names is in the icon package', () => {
  const set = JSON.parse(fs.readFileSync(here('../node_modules/@iconify-json/game-icons/icons.json'), 'utf8'));
  const names = [
    ...Object.values(table.sprites).map((s) => s.icon).filter(Boolean),
    ...Object.values(table.families).flatMap((f) => f.icons),
  ];
  const missing = names.filter((n) => !(n in set.icons) && !(n in (set.aliases || {})));
  assert.deepEqual(missing, []);
  for (const s of Object.values(table.sprites)) assert.ok(s.icon || s.panel || s.gradient, JSON.stringify(s));
});

test("the game's sprite paths resolve", () => {
  const ranges = [
    ['guaiwu/creature_', 149],
    ['wuqi/Sword_', 61],
    ['yifu/Chest_', 61],
    ['kuzi/Pants_', 42],
    ['xiezi/Boots_', 56],
    ['shoutao/Gloves_', 28],
  ];
  for (const [prefix, count] of ranges)
    for (let i = 1; i <= count; i++) assert.ok(sprites.resolve(prefix + i)?.icon, prefix + i);
  const fixed = [
    'UI/UI_Graphic_Resource_Coins', 'UI/Quest_115', 'UI/UI_Button_Orange', 'UI/UI_Bar', 'UI/UI_Icon_ArrowUp',
    'UI/UI_Icon_ArrowDown', 'UI/UI_Icon_ArrowLeftRight', 'UI/setting_icon_sound', 'UI/setting_icon_sound_mute',
    'UI/setting_icon_bgm', 'UI/setting_icon_bgm_mute', 'fuben1/休息事件', 'fuben1/随机事件', 'fuben1/喽啰事件',
    'fuben1/商店事件', 'fuben1/boss事件', '小怪', '精英', 'BOSS',
  ];
  for (const p of fixed) assert.ok(sprites.resolve(p), p);
});

test('neighbouring creatures differ and unmapped paths get a stable placeholder', () => {
  const a = sprites.resolve('guaiwu/creature_1');
  const b = sprites.resolve('guaiwu/creature_2');
  assert.notEqual(a.icon, b.icon);
  // Past the end of the list the pictures come round again in another colour.
  const n = table.families['guaiwu/creature_'].icons.length;
  const again = sprites.resolve('guaiwu/creature_' + (n + 1));
  assert.equal(again.icon, a.icon);
  assert.notEqual(again.color, a.color);
  for (const p of ['guaiwu/creature_0', 'guaiwu/creature_x', 'guaiwu/creature_', 'nothing/here', ''])
    assert.equal(sprites.resolve(p), null, p);
  assert.equal(placeholderHue('a/b'), placeholderHue('a/b'));
});
