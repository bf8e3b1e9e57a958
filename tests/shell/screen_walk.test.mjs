// Every screen of the game on four phones: one game, one browser page resized to 390×844, 360×780,
// 430×932 and 375×667 on each screen, and on each the phone checks of tests/screen_audit.mjs. The last
// is a 9:16 phone, where the design canvas gets no extra height. A fault names the screen, the size and
// the node; the pictures go to <build>/screen-walk/.
//
// Every check is held on every screen; the faults are also written to <build>/screen-walk/faults.txt
// and counted in the output. A check not in `held` (one added to the audit later) is only counted
// until it is, unless IDLE_WALK_STRICT=1.
//
// IDLE_WALK_SETUP is a JSON array of driver requests run before the walk over the prepared player (a
// setting to walk the screens in, say); IDLE_WALK_LABEL names such a walk in the picture names, and
// IDLE_WALK_SIZES (below) keeps it cheap.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { buildDir, gameBin, launchChromium } from '../../web/tests/harness.mjs';
import { nodeSelector, pastTutorial, runHeadless, startWebView, strikingHero } from '../screens.mjs';
import { auditScreen } from '../screen_audit.mjs';
import { closeStartPanel, noTimeService } from '../start_panel.mjs';

// IDLE_WALK_SIZES ("390x844,360x780") walks fewer phones.
const sizes = process.env.IDLE_WALK_SIZES
  ? process.env.IDLE_WALK_SIZES.split(',').map((s) => {
      const [width, height] = s.split('x').map(Number);
      return { width, height };
    })
  : [
      { width: 390, height: 844 },
      { width: 360, height: 780 },
      { width: 430, height: 932 },
      { width: 375, height: 667 },
    ];
const strict = process.env.IDLE_WALK_STRICT === '1';
const held = new Set([
  'text size',
  'empty band',
  'touch target under 44×44 px',
  'targets closer than 8 px',
  'contrast',
  'text under another widget',
  'text outside its box',
]);
const walkLabel = process.env.IDLE_WALK_LABEL || '';
const setup = JSON.parse(process.env.IDLE_WALK_SETUP || '[]');
const heldHere = (f) => strict || held.has(f.check);

const outDir = path.join(buildDir, walkLabel ? `screen-walk-${walkLabel}` : 'screen-walk');

function hero(name, attack, level, skills, onLine) {
  return { ...strikingHero(name), 攻击力: attack, 攻击速度: 3, 等级: level, 技能一: skills[0], 技能二: skills[1], 技能三: skills[2], 技能一等级: 2, 是否上阵: onLine };
}

// A player far enough on for every screen: all the side menu open, both dungeons, full bags.
const player = [
  pastTutorial,
  { op: 'set', field: '角色', value: [
    hero('主角', 40, 18, [0, 5, -1], true),
    hero('青云剑客', 9e8, 24, [3, 20, -1], true),
    hero('赤焰道人', 1.6e9, 20, [11, 21, 28], false),
    hero('白衣书生', 1.4e9, 15, [19, -1, -1], false),
    hero('玄甲力士', 2.1e9, 30, [1, 4, 26], false),
    hero('紫霞仙子', 1.2e9, 22, [13, 30, -1], false),
  ] },
  { op: 'set', field: '通关最大关卡数', value: 120 },
  { op: 'set', field: '关卡', value: 120 },
  { op: 'set', field: '轮回所需关卡', value: 100 },
  { op: 'set', field: '金币', value: 3.2e21 },
  { op: 'set', field: '钻石', value: 888 },
  { op: 'set', field: '凡品混沌之气', value: 125000 },
  { op: 'set', field: '灵品混沌之气', value: 48200 },
  { op: 'set', field: '混沌之气', value: 42 },
  { op: 'set', field: '清源之气', value: 987654 },
  { op: 'set', field: '炼丹等级', value: 12 },
  { op: 'set', field: '精魄', value: 2345 },
  { op: 'set', field: '灵魂加成数组', value: [150, 40, 12, 35, 2, 60, 18] },
  { op: 'set', field: '奇物石', value: 42 },
  { op: 'set', field: '奇物', value: [25, 10, 8, 30, 12, 6] },
  { op: 'set', field: '技能丹', value: 15 },
  { op: 'set', field: '技能自选书', value: 2 },
  { op: 'set', field: '潜力丹', value: 100 },
  { op: 'set', field: '兽肉', value: 1000 },
  { op: 'set', field: '魂晶', value: 300000 },
  { op: 'set', field: '宝箱等级', value: 40 },
  { op: 'set', field: '装备强化石', value: 20 },
  { op: 'set', field: '装备点化石', value: 6 },
  { op: 'set', field: '历战副本进入次数', value: 4 },
  { op: 'set', field: 'BOSS最大血量', value: 1e30 },
  { op: 'set', field: 'BOSS当前血量', value: 1e30 },
  { op: 'step', n: 2 },
  // Pieces of equipment in the bag, from the chests: a weapon among them.
  { op: 'toggle', path: '背景/底部按钮/装备按钮', on: true },
  { op: 'step', n: 1 },
  ...[0, 1, 2, 3, 0, 1, 2, 3].flatMap((t) => [
    { op: 'click', path: `背景/zhuangbei/宝箱阴影/装备获取界面/宝箱${t}/选择得宝箱${t}` },
    { op: 'step', n: 1 },
    { op: 'click', path: '背景/zhuangbeixianshi/点击任意出' },
    { op: 'step', n: 1 },
  ]),
];

const up = '背景/shengji';
const bag = '背景/zhuangbei';
const trialEntry = '背景/ZaiRu';
const dream = '背景/FuBen';

// The walk: each screen's name, the taps (or tab toggles) that open it from the one before, and the
// node that shows once it is open. After the last screen of a group the taps in `close` go back.
const walk = [
  { name: 'battle' },
  { name: 'damage-panel', open: ['背景/zhandou/载入伤害计算面板'], shows: '背景/shanghaijisuan', close: ['背景/shanghaijisuan/关闭面板'] },
  { name: 'total-bonus', open: ['背景/载入总属性加成面板'], shows: '背景/jiacheng/面板', close: ['背景/jiacheng/面板/退出'] },
  { name: 'upgrade', open: ['背景/zhandou/角色列表/juese0/升级'], shows: `${up}/面板` },
  { name: 'rename', open: [`${up}/面板/改名`], shows: '背景/改名/面板', close: ['背景/改名/面板/取消改名'] },
  { name: 'growth-items', open: [`${up}/打开成长道具`], shows: `${up}/成长道具/面板`, close: [`${up}/成长道具/面板/关闭`] },
  { name: 'sacrifice', open: [`${up}/打开祭献经验`], shows: `${up}/祭献经验/面板`, close: [`${up}/祭献经验/面板/退出`] },
  { name: 'skill-change', open: [`${up}/面板/技能/技能二/更换技能二`], shows: `${up}/更换技能/面板`, close: ['back'] },
  { name: 'upgrade-closed', open: [`${up}/面板/dianji`] },
  { name: 'dismiss', open: ['背景/zhandou/角色列表/juese1/出售按钮'], shows: '背景/chushouyongbing/面板', close: ['背景/chushouyongbing/面板/取消出售'] },
  { name: 'reincarnation', open: ['背景/zhandou/轮回按钮'], shows: '背景/功能性提示/面板', close: ['背景/功能性提示/面板/退出'] },
  { name: 'pills', open: ['背景/载入丹药界面'], shows: '背景/danyao/面板', close: ['背景/danyao/面板/退出按钮'] },
  { name: 'alchemy', open: ['背景/载入炼丹副本'], shows: '背景/炼丹', close: ['背景/炼丹/关闭页面'] },
  { name: 'refining', open: ['背景/载入炼妖面板'], shows: '背景/LianYao', close: ['背景/LianYao/退出炼妖'] },
  { name: 'curios', open: ['背景/载入奇物界面'], shows: '背景/QiWu', close: ['背景/QiWu/退出'] },
  { name: 'gift-packs', open: ['背景/显示礼包'], shows: '背景/libao/卡片', close: ['背景/libao/卡片/退出'] },
  { name: 'gift-code', open: ['背景/显示礼包码'], shows: '背景/CDKudp/卡片', close: ['背景/CDKudp/卡片/退出'] },
  { name: 'shop', open: ['背景/显示商城'], shows: '背景/广告/卡片' },
  { name: 'ad-confirm', open: ['背景/广告/卡片/广告区/播放广告'], shows: '背景/广告播放器/广告确定界面/对话框', close: ['背景/广告播放器/广告确定界面/对话框/关闭按钮', '背景/广告/卡片/关闭按钮'] },
  { name: 'cloud-save', open: ['背景/显示云存档'], shows: '背景/cundang/面板', close: ['背景/cundang/面板/卡片/关闭'] },
  { name: 'settings', open: ['背景/载入设置面板'], shows: '背景/设置/面板' },
  { name: 'earlier-saves', open: ['背景/设置/面板/打开存档备份'], shows: '背景/存档备份/面板', close: ['背景/存档备份/面板/关闭按钮', '背景/设置/面板/关闭按钮'] },
  { name: 'save-transfer', open: ['背景/载入设置面板', '背景/设置/面板/打开导出导入'], shows: '背景/导出导入/面板', close: ['背景/导出导入/面板/关闭按钮'] },
  { name: 'spirit-arrays', toggle: '背景/底部按钮/灵气按钮', shows: '背景/混沌之气' },
  { name: 'recruit', toggle: '背景/底部按钮/英雄按钮', shows: '背景/yongbing' },
  { name: 'recruit-prompt', open: ['背景/yongbing/面板/英雄'], shows: '背景/yongbing/购买提示/面板' },
  { name: 'recruit-card', open: ['背景/yongbing/购买提示/面板/确定购买'], shows: '背景/yongbingxianshi/面板', close: ['背景/yongbingxianshi/面板/退出'] },
  { name: 'chests', toggle: '背景/底部按钮/装备按钮', shows: bag },
  { name: 'chest-opened', open: [`${bag}/宝箱阴影/装备获取界面/宝箱0/选择得宝箱0`], shows: '背景/zhuangbeixianshi/点击任意出', close: ['背景/zhuangbeixianshi/点击任意出'] },
  // The walk's chests give trousers among the first pieces, and no weapon.
  { name: 'bag', toggle: `${bag}/标签/裤子是否选中`, shows: bag },
  { name: 'equipment-detail', open: [`${bag}/装备阴影/格子/内容/zhuangbei0/查看装备属性`], shows: '背景/zhuangbeishuxingxianshi/面板', close: ['back'] },
  { name: 'shop-tab', toggle: '背景/底部按钮/商店按钮', close: [{ toggle: '背景/底部按钮/角色按钮' }] },
  { name: 'trial-entry', open: ['背景/载入历战副本'], shows: trialEntry },
  { name: 'trial-battle', open: [...[1, 2, 3, 4, 5].map((i) => `${trialEntry}/列表/内容/坐标标识/ZaiRuJueSe${i}/选中角色`), `${trialEntry}/进入副本`], shows: '背景/LiZhan' },
  { name: 'dream-entry', scene: true, open: ['back', '背景/载入梦境副本'], shows: '背景/FuBenZaiRu/面板/进入副本' },
  { name: 'dream-gift', open: ['背景/FuBenZaiRu/面板/进入副本'], shows: `${dream}/送宝物/面板` },
  { name: 'dream-map', open: [`${dream}/送宝物/面板/宝物选择先发制人卡片/宝物选择先发制人`], shows: `${dream}/地图`, settle: 1800 },
];

let game;
let browser;
let page;
let data;
const faults = [];
const pending = [];
const counts = new Map();
const skipped = [];

before(async () => {
  assert.ok(fs.existsSync(gameBin), `build it first: ${gameBin} is missing`);
  fs.rmSync(outDir, { recursive: true, force: true });
  fs.mkdirSync(outDir, { recursive: true });
  data = fs.mkdtempSync(path.join(os.tmpdir(), 'idle-walk-data-'));
  const start = ['--seed', '7', '--clock', '2026-12-18T00:30:07', '--scene', 'SampleScene', ...noTimeService];
  await runHeadless(gameBin, data, start, [...player, ...setup], { closePanel: true });
  game = await startWebView(gameBin, data, ['--scene', 'SampleScene', ...noTimeService], { stderr: 'pipe' });
  browser = await launchChromium({ viewport: sizes[0], deviceScaleFactor: 1, profilePrefix: 'idle-walk-profile-' });
  page = await browser.context.newPage();
  page.errors = [];
  page.on('pageerror', (e) => page.errors.push(e.message));
  await page.goto(game.url);
  await page.waitForFunction(() => window.__idle && window.__idle.frames > 0, null, { timeout: 15000 });
});

after(async () => {
  await browser?.close();
  await game?.stop();
  if (data) fs.rmSync(data, { recursive: true, force: true });
});

const settle = (ms = 250) => page.waitForTimeout(ms);

async function shown(p, timeout = 4000) {
  await page.locator(nodeSelector(p)).first().waitFor({ state: 'visible', timeout });
}

// Input by node, as the page sends it: the walk opens screens; the checks judge how they can be touched.
async function send(kind, p) {
  if (p === 'back') {
    await page.evaluate(() => window.__idle.conn.send({ t: 'back' }));
    return settle();
  }
  await shown(p);
  await page.evaluate(
    ([sel, k]) => {
      const el = document.querySelector(sel);
      const n = window.__idle.model.get(Number(el.dataset.id));
      window.__idle.conn.send(k === 'toggle' ? { t: 'toggle', id: n.id, on: true } : { t: 'click', id: n.id });
    },
    [nodeSelector(p), kind],
  );
  await settle();
}

async function act(step) {
  if (typeof step === 'string') return send('click', step);
  return send('toggle', step.toggle);
}

test('every screen fits a phone: touch targets, text, contrast, boxes and the whole height', async () => {
  await closeStartPanel(page);
  let n = 0;
  for (const screen of walk) {
    try {
      if (screen.toggle) await act({ toggle: screen.toggle });
      for (const p of screen.open || []) await act(p);
      if (screen.shows) await shown(screen.shows);
      await settle(screen.settle || 200);
    } catch (e) {
      skipped.push(`${screen.name}: could not be opened (${e.message.split('\n')[0]})`);
      continue;
    }
    n++;
    for (const size of sizes) {
      await page.setViewportSize(size);
      await settle(60);
      const name = `${String(n).padStart(2, '0')}-${screen.name}-${size.width}x${size.height}.png`;
      for (const f of await auditScreen(page, { screenshot: path.join(outDir, name) })) {
        const line = `${screen.name} at ${size.width}×${size.height}: ${f.check}: ${f.node} (${f.detail})`;
        (heldHere(f) ? faults : pending).push(line);
        counts.set(f.check, (counts.get(f.check) || 0) + 1);
      }
    }
    await page.setViewportSize(sizes[0]);
    for (const p of screen.close || []) await act(p).catch(() => {});
  }
  fs.writeFileSync(path.join(outDir, 'faults.txt'), [...skipped, ...faults, ...pending].join('\n') + '\n');
  for (const [check, count] of counts) console.log(`# ${check}: ${count}${held.has(check) || strict ? '' : ' (not held yet)'}`);
  assert.deepEqual(skipped, [], 'every screen opens');
  assert.deepEqual(faults, [], `${faults.length} faults; pictures in ${outDir}`);
  assert.deepEqual(page.errors, []);
});
