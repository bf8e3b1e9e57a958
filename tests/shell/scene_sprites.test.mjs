// Every picture the game's screens ask for has art: the launch scene, then the main scene past the
// tutorial and every gate, with each panel of the side menu, each tab, the upgrade panel, both dungeons'
// entries and a dream run opened, walked node by node through the headless driver. Each image's sprite
// path, hidden nodes' included, must resolve through the browser client's own sprite table to an icon of
// the icon set, a panel or a backdrop, never to the placeholder.
//
//   node --test tests/shell/scene_sprites.test.mjs   (IDLE_GAME_BIN)
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import readline from 'node:readline';
import { test } from 'node:test';
import { SpriteTable } from '../../web/js/sprites.js';
import { sourceDir } from '../screens.mjs';
import { noTimeService } from '../start_panel.mjs';

const gameBin = process.env.IDLE_GAME_BIN || path.join(sourceDir, 'build', 'release', 'app', 'idle-game');
const table = JSON.parse(fs.readFileSync(path.join(sourceDir, 'assets', 'sprites.json'), 'utf8'));
const sprites = new SpriteTable(table);
const icons = JSON.parse(
  fs.readFileSync(path.join(sourceDir, 'web', 'node_modules', '@iconify-json', 'game-icons', 'icons.json'), 'utf8'),
);

// A headless game; `send` answers one request, `must` fails the test on a refusal.
function headless(args) {
  const data = fs.mkdtempSync(path.join(os.tmpdir(), 'idle-sprites-'));
  const proc = spawn(
    gameBin,
    ['--headless', '--data-dir', data, '--seed', '7', '--clock', '2026-12-18T00:30:07', ...noTimeService, ...args],
    { stdio: ['pipe', 'pipe', 'ignore'] },
  );
  const exited = new Promise((r) => proc.once('exit', r));
  const lines = readline.createInterface({ input: proc.stdout })[Symbol.asyncIterator]();
  const send = async (req) => {
    proc.stdin.write(JSON.stringify(req) + '\n');
    const { value, done } = await lines.next();
    if (done) throw new Error(`${JSON.stringify(req)}: idle-game ended without a reply`);
    return JSON.parse(value);
  };
  const must = async (req) => {
    const reply = await send(req);
    assert.ok(reply.ok, `${JSON.stringify(req)} -> ${JSON.stringify(reply)}`);
    return reply;
  };
  return {
    send,
    must,
    async close() {
      proc.stdin.end();
      await exited;
      fs.rmSync(data, { recursive: true, force: true });
    },
  };
}

// sprite path -> the first node path that shows it
function collect(tree, into) {
  const walk = (n, at) => {
    const p = at ? `${at}/${n.name}` : n.name;
    const sp = n.widgets.image?.sprite;
    if (sp && !into.has(sp)) into.set(sp, p);
    for (const k of n.children) walk(k, p);
  };
  walk(tree, '');
}

// Clicks the active node of that name, the one below `under` when several have it.
async function clickByName(g, name, under = '') {
  const { paths } = await g.must({ op: 'find', name });
  const path_ = paths.find((p) => p.includes(under));
  assert.ok(path_, `no active node ${name} below ${under}: ${paths}`);
  await g.must({ op: 'click', path: path_ });
  await g.must({ op: 'step', n: 10 });
}

function unresolved(seen) {
  const bad = [];
  for (const [sp, at] of seen) {
    const e = sprites.resolve(sp);
    const ok = e && (e.panel || e.gradient || (e.icon && (e.icon in icons.icons || e.icon in (icons.aliases || {}))));
    if (!ok) bad.push(`${sp} (at ${at})`);
  }
  return bad;
}

test('every sprite path of the launch scene and the main scene resolves to a picture', async () => {
  const seen = new Map();

  const launch = headless([]);
  try {
    await launch.must({ op: 'step', n: 30 });
    collect((await launch.must({ op: 'tree' })).tree, seen);
  } finally {
    await launch.close();
  }

  const g = headless(['--scene', 'SampleScene']);
  try {
    for (const [field, value] of [
      ['新手教程', 9],
      ['通关最大关卡数', 150],
      ['关卡', 120],
      ['梦境副本次数', 3],
    ])
      await g.send({ op: 'set', field, value });
    await g.must({ op: 'step', n: 60 });
    collect((await g.must({ op: 'tree' })).tree, seen);
    // The upgrade panel of the first hero, then each tab and each panel of the side menu.
    await clickByName(g, '升级');
    collect((await g.must({ op: 'tree' })).tree, seen);
    for (const tab of ['灵气按钮', '英雄按钮', '装备按钮', '商店按钮', '角色按钮']) {
      const { paths } = await g.must({ op: 'find', name: tab });
      await g.must({ op: 'toggle', path: paths[0], on: true });
      await g.must({ op: 'step', n: 10 });
      collect((await g.must({ op: 'tree' })).tree, seen);
    }
    for (const menu of [
      '载入丹药界面',
      '载入炼丹副本',
      '载入炼妖面板',
      '载入奇物界面',
      '载入历战副本',
      '载入总属性加成面板',
      '载入设置面板',
      '载入伤害计算面板',
      '载入梦境副本',
    ]) {
      await clickByName(g, menu);
      collect((await g.must({ op: 'tree' })).tree, seen);
    }
    // A dream run in the main scene: its map, events and the fight screen are built with it.
    await clickByName(g, '进入副本', 'FuBenZaiRu');
    await g.must({ op: 'step', n: 30 });
    collect((await g.must({ op: 'tree' })).tree, seen);
  } finally {
    await g.close();
  }

  // The walk reached the pictures that matter, not just an empty screen.
  for (const sp of ['baoxiang/Chest_1', 'guaiwu/creature_1', 'UI/UI_Graphic_Resource_Coins'])
    assert.ok(seen.has(sp), `${sp} not met on the walk`);
  assert.deepEqual(unresolved(seen), []);
});
