// The whole game as a new player meets it in a phone-size browser, against a real idle-services: the
// launch scene and the first login, the tutorial tapped through its holes, the battle, a gift code and
// the settings; later, after a climb, one purchase of each kind, a chest, a trial run, a dream run and a
// cloud upload and download; then a restart finds everything as it was. Every screen passed is saved
// as a picture under BUILD_DIR/playthrough-screenshots/, and each is checked for text off the canvas
// and buttons too small for a finger.
//
//   node --test tests/shell/playthrough.test.mjs   (IDLE_GAME_BIN, IDLE_SERVICES_BIN, IDLE_BUILD_DIR)
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';
import {
  byPath as at,
  nodeSelector as sel,
  openGame,
  openPhoneBrowser,
  pointAt,
  runHeadless,
  sourceDir,
  startServices,
  startWebView,
} from '../screens.mjs';

const buildDir = process.env.IDLE_BUILD_DIR || path.join(sourceDir, 'build', 'release');
const gameBin = process.env.IDLE_GAME_BIN || path.join(buildDir, 'app', 'idle-game');
const servicesBin = process.env.IDLE_SERVICES_BIN || path.join(buildDir, 'services', 'idle-services');
const outDir = path.join(buildDir, 'playthrough-screenshots');
const MIN_BUTTON_PX = 20; // the smaller side of a button a fingertip still hits on a phone
const MIN_TEXT_PX = 9;

let services;
let servicesDir;
let data;
let phone;
let shots = 0;
const problems = [];
const unscrolled = []; // the clipped boxes a tap scrolled, put back (shown at the end)

// ---- processes ---------------------------------------------------------------------------------------

function online() {
  return [...pointAt(services.ports), '--set', 'online.ad_seconds=1'];
}

// The game in the web view on the player's data directory, from its plain start (the launch scene).
async function startGame() {
  const game = await startWebView(gameBin, data, online(), { stderr: 'pipe' });
  const page = await phone.context.newPage();
  page.errors = [];
  page.on('pageerror', (e) => page.errors.push(e.message));
  await openGame(page, game.url);
  return {
    page,
    log: game.log,
    async stop() {
      await page.close();
      await game.stop(); // the game saves and quits
    },
  };
}

// A headless session on the player's data directory: the requests in turn, then quit (which saves).
function headless(requests) {
  return runHeadless(gameBin, data, ['--seed', '7', '--scene', 'SampleScene', ...online()], requests, { stderr: 'ignore' });
}

// ---- the page ------------------------------------------------------------------------------------------

const settle = (page, ms = 350) => page.waitForTimeout(ms);

// Panels the game opens by itself, at a moment that depends on the machine's pace: the offline reward
// once the network time answers. One that covers a tap is closed and the tap tried again.
const unasked = [{ panel: '背景/离线奖励', close: '背景/离线奖励/面板/关闭按钮' }];

const isTimeout = (e) => e?.name === 'TimeoutError' || /Timeout \d+ms exceeded/.test(e?.message ?? '');

// Closes whichever of `panels` is showing now; true when one was.
async function closeShown(page, panels) {
  let closed = false;
  for (const { panel, close } of panels) {
    if (!(await shown(page, panel))) continue;
    try {
      await at(page, close).click({ timeout: 3000 });
      await unscroll(page);
      closed = true;
    } catch (e) {
      if (!isTimeout(e)) throw e; // gone again by itself (replaced by another panel): seen next round
    }
    await settle(page);
  }
  return closed;
}

// Playwright brings a target into view by scrolling its clipped ancestors (the canvas clips its
// content), which a finger never does: a target reaching past the canvas's edge would leave the whole
// scene shifted. The layout is fixed, so every clipped box is put back at its origin after a tap.
async function unscroll(page) {
  const moved = await page.evaluate(() => {
    const out = [];
    for (const el of [document.scrollingElement, ...document.querySelectorAll('#stage, #stage *')])
      if (el && (el.scrollLeft || el.scrollTop) && getComputedStyle(el).overflow === 'hidden') {
        out.push(`${el.id || el.dataset?.name || el.tagName} by ${el.scrollLeft},${el.scrollTop}`);
        el.scrollLeft = 0;
        el.scrollTop = 0;
      }
    return out;
  });
  unscrolled.push(...moved);
}

// A finger's tap: the element must be the one on top at its centre, or playwright keeps waiting; an
// unasked panel over it is closed first. Fails when it stays covered or hidden for 10 s of tries.
async function tap(page, p, opts = {}) {
  const end = Date.now() + 10000;
  for (;;) {
    try {
      await at(page, p).click({ timeout: 2500, ...opts });
      await unscroll(page);
      break;
    } catch (e) {
      if (!isTimeout(e)) throw e;
      const closed = await closeShown(page, unasked);
      if (!closed && Date.now() > end) throw e;
    }
  }
  await settle(page);
}

// Taps `p` until `done()` holds, dealing first with each of `panels` (path and closing tap) the game
// may put over it at any moment: one that opens between the check and the tap takes that tap, and the
// next round closes it and taps again.
async function tapUntil(page, p, done, panels, timeout = 30000) {
  const end = Date.now() + timeout;
  while (!(await done())) {
    if (Date.now() > end) throw new Error(`${p}: tapped for ${timeout / 1000} s without the state it leads to`);
    if (await closeShown(page, [...panels, ...unasked])) continue;
    try {
      await at(page, p).click({ timeout: 2500 });
      await unscroll(page);
    } catch (e) {
      if (!isTimeout(e)) throw e;
    }
    await settle(page);
  }
}

// The same for a node that moves (the boss bobs as it is hit): the point tapped must belong to it.
async function tapMoving(page, p) {
  const box = await at(page, p).boundingBox();
  const x = box.x + box.width / 2;
  const y = box.y + box.height / 2;
  const mine = await page.evaluate(
    ([s, px, py]) => {
      const target = document.querySelector(s);
      const hit = document.elementFromPoint(px, py);
      return !!target && !!hit && (target.contains(hit) || hit.contains(target));
    },
    [sel(p), x, y],
  );
  assert.ok(mine, `${p} is covered at its centre`);
  await page.mouse.click(x, y);
  await settle(page);
}

async function textOf(page, p) {
  return (await at(page, p).locator(':scope > .w > .tx').first().textContent()) ?? '';
}

async function waitText(page, p, re, timeout = 15000) {
  await page.waitForFunction(
    ([s, src]) => {
      const el = document.querySelector(s + ' > .w > .tx');
      return el && new RegExp(src).test(el.textContent);
    },
    [sel(p), re.source],
    { timeout },
  );
  return textOf(page, p);
}

async function shown(page, p) {
  return at(page, p).isVisible();
}

// Texts off the canvas, texts too small to read and buttons too small to hit, on the screen now.
async function checkScreen(page, name) {
  const found = await page.evaluate(
    ([minButton, minText]) => {
      const canvas = document.getElementById('canvas').getBoundingClientRect();
      const out = [];
      const visible = (el) => {
        for (let e = el; e && e.id !== 'canvas'; e = e.parentElement) {
          const s = getComputedStyle(e);
          if (s.display === 'none' || Number(s.opacity) === 0) return false;
        }
        return true;
      };
      const label = (el) => {
        const names = [];
        for (let e = el.closest('.n'); e; e = e.parentElement?.closest('.n')) names.unshift(e.dataset.name);
        return names.join('/');
      };
      // Scroll contents (every list keeps its rows under "内容") run past their view by design, and the
      // floating damage numbers drift where they like for half a second.
      const drifting = (el) => !!el.closest('[data-name="内容"], [data-name="伤害显示"]');
      for (const tx of document.querySelectorAll('#canvas .tx')) {
        if (!tx.textContent.trim() || !visible(tx) || drifting(tx)) continue;
        const span = tx.firstElementChild || tx;
        const r = span.getBoundingClientRect();
        const size = parseFloat(getComputedStyle(tx).fontSize) * Number(getComputedStyle(document.documentElement).getPropertyValue('--scale') || 1);
        if (r.left < canvas.left - 1 || r.right > canvas.right + 1 || r.top < canvas.top - 1 || r.bottom > canvas.bottom + 1)
          out.push(`text off the canvas: ${label(tx)} "${tx.textContent.slice(0, 20)}"`);
        if (size < minText) out.push(`text too small (${size.toFixed(1)} px): ${label(tx)}`);
      }
      for (const b of document.querySelectorAll('#canvas .n.btn')) {
        if (!visible(b) || b.closest('.nohit')) continue;
        const r = b.getBoundingClientRect();
        if (r.width <= 0 || r.height <= 0) continue;
        if (Math.min(r.width, r.height) < minButton) out.push(`button too small (${r.width.toFixed(0)}×${r.height.toFixed(0)} px): ${label(b)}`);
      }
      return out;
    },
    [MIN_BUTTON_PX, MIN_TEXT_PX],
  );
  for (const f of found) problems.push(`${name}: ${f}`);
}

async function shot(page, name) {
  await settle(page, 250);
  shots += 1;
  const file = `${String(shots).padStart(2, '0')}-${name}.png`;
  await page.screenshot({ path: path.join(outDir, file) });
  await checkScreen(page, name);
}

// Into the main scene; the start-up panel (an offline reward after a long absence) is closed when it
// comes up. Returns whether it did.
async function enterMainScene(page, name) {
  await tap(page, '载入游戏主页面');
  await at(page, '背景/zhandou').waitFor({ state: 'visible', timeout: 20000 });
  await settle(page, 1500); // the network time answers
  const close = '背景/离线奖励/面板/关闭按钮';
  if (!(await shown(page, close))) return false;
  if (name) await shot(page, name);
  await tap(page, close);
  return true;
}

// The shared tip line, the scene's own (the cloud-save panel has a message line of that name too).
async function tip(page) {
  return (await page.locator('#canvas > .n > [data-name="文本提示文本"] > .w > .tx').first().textContent()) ?? '';
}

// ---- the run ---------------------------------------------------------------------------------------------

before(async () => {
  for (const bin of [gameBin, servicesBin]) assert.ok(fs.existsSync(bin), `build it first: ${bin} is missing`);
  fs.mkdirSync(outDir, { recursive: true });
  for (const f of fs.readdirSync(outDir)) fs.rmSync(path.join(outDir, f));
  servicesDir = fs.mkdtempSync(path.join(os.tmpdir(), 'idle-play-services-'));
  services = await startServices(servicesBin, servicesDir, [
    '--set', 'security.argon2_opslimit=1', '--set', 'security.argon2_memlimit_kib=64',
  ]);
  data = fs.mkdtempSync(path.join(os.tmpdir(), 'idle-play-data-'));
  phone = await openPhoneBrowser({ deviceScaleFactor: 2 });
});

after(async () => {
  await phone?.close();
  await services?.stop();
  for (const d of [data, servicesDir]) if (d) fs.rmSync(d, { recursive: true, force: true });
});

test('a new player: first login, the tutorial, the battle, a gift code and the settings', async () => {
  const game = await startGame();
  const { page } = game;
  try {
    // The launch scene with the first-launch login over the announcement.
    await at(page, '载入游戏/login/卡片/登录').waitFor({ state: 'visible', timeout: 15000 });
    await shot(page, 'launch-login');
    await tap(page, '载入游戏/login/卡片/登录');
    await at(page, '载入游戏/login').waitFor({ state: 'hidden', timeout: 15000 });
    await shot(page, 'launch');
    await enterMainScene(page, 'offline-panel');

    // The tutorial: each step lights one control, and only a tap there gets through.
    const view = '背景/矩形引导/新手引导界面';
    await at(page, view).waitFor({ state: 'visible', timeout: 10000 });
    await shot(page, 'tutorial-0');
    // A tap beside the hole lands on the shade: the settings stay shut.
    await at(page, '背景/载入设置面板').click({ force: true });
    await settle(page);
    assert.equal(await shown(page, '背景/设置'), false, 'the shade lets no tap through outside the hole');
    await tap(page, '背景/zhandou/角色列表/juese0/升级');
    await shot(page, 'tutorial-1');
    await tap(page, '背景/shengji/面板/攻击力升级/攻击力升级按钮');
    await tap(page, '背景/shengji/面板/攻击速度升级/攻击速度升级按钮');
    await tap(page, '背景/shengji/打开成长道具');
    await shot(page, 'tutorial-3');
    await tap(page, '背景/shengji/成长道具/面板/道具0/提高成长值');
    await tap(page, '背景/shengji/成长道具/面板/关闭');
    // Step 4: a swipe up the strip beside the skills.
    const strip = await at(page, `${view}/滑动条`).boundingBox();
    await shot(page, 'tutorial-4');
    await page.mouse.move(strip.x + strip.width / 2, strip.y + strip.height - 4);
    await page.mouse.down();
    for (let i = 1; i <= 8; i++) await page.mouse.move(strip.x + strip.width / 2, strip.y + strip.height * (1 - i / 8) + 2);
    await page.mouse.up();
    await settle(page, 500);
    await at(page, '背景/shengji/面板/技能/技能二/技能升级').waitFor({ state: 'hidden', timeout: 5000 });
    await shot(page, 'tutorial-5');
    await tap(page, '背景/shengji/面板/技能/技能二/更换技能二');
    await shot(page, 'tutorial-6');
    await tap(page, '背景/shengji/更换技能/面板/queding');
    await tap(page, '背景/shengji/面板/dianji');
    await shot(page, 'tutorial-7');
    await tapMoving(page, '背景/zhandou/dianji/BOSS图像');
    await at(page, `${view}/关闭按钮`).waitFor({ state: 'visible', timeout: 5000 });
    await shot(page, 'tutorial-8');
    await tap(page, `${view}/关闭按钮`);
    assert.equal(await page.locator(sel('背景/矩形引导')).count(), 0, 'the overlay is gone');

    // The battle: a few taps on the boss, and a refusal on the tip line.
    for (let i = 0; i < 4; i++) await tapMoving(page, '背景/zhandou/dianji/BOSS图像');
    await tap(page, '背景/载入历战副本');
    assert.equal(await tip(page), '历战副本暂未解锁，通关35关后解锁历战副本！');
    assert.ok(await page.locator('#canvas > .n > [data-name="文本提示文本"]').isVisible());
    await shot(page, 'battle-refusal');
    await tap(page, '背景/底部按钮/英雄按钮');
    assert.equal(await tip(page), '英雄系统通关第五关后开启');

    // A gift code from the settings.
    await tap(page, '背景/载入设置面板');
    await shot(page, 'settings');
    await tap(page, '背景/设置/面板/打开礼包码');
    const field = at(page, '背景/CDKudp/卡片/输入框').locator('input');
    await field.click();
    await field.fill('XIANTU09');
    await field.press('Enter');
    await settle(page);
    await unscroll(page);
    await tap(page, '背景/CDKudp/卡片/CDK领取');
    assert.equal(await waitText(page, '背景/CDKudp/卡片/文本提示', /领取成功/), '礼包领取成功!');
    await shot(page, 'gift-code');
    await tap(page, '背景/CDKudp/卡片/退出');

    // The settings a player changes: music off, effects quieter, no stage-clear panel, automatic speed.
    await tap(page, '背景/载入设置面板');
    const card = '背景/设置/面板';
    await tap(page, `${card}/背景音乐选中框行/背景音乐选中框`);
    const slider = await at(page, `${card}/背景音效选中框行/背景音效滑动条`).boundingBox();
    await page.mouse.click(slider.x + slider.width * 0.2, slider.y + slider.height / 2);
    await tap(page, `${card}/过关提示选中框行/过关提示选中框`);
    await tap(page, `${card}/自动升级选中框行/自动升级选中框`);
    await shot(page, 'settings-changed');
    await tap(page, `${card}/关闭按钮`);
    assert.deepEqual(page.errors, []);
  } finally {
    await game.stop();
  }
  const [, rec] = await headless([{ op: 'step', n: 1 }, { op: 'record' }]);
  const r = JSON.parse(rec.record);
  assert.equal(r.新手教程, 9);
  assert.equal(r.背景音乐是否开启, false);
  assert.equal(r.过关提示关闭, true);
  assert.ok(r.背景音效大小 > 0.1 && r.背景音效大小 < 0.35, `effects volume ${r.背景音效大小}`);
  assert.equal(r.礼包[9], true);
});

function hero(name) {
  return {
    名字: name, ID: 0, 当前升级: 0, 升级次数: [0, 0, 0, 0, 0, 0, 0], 等级: 20, 攻击力: 5e9, 基础攻击速度: 4,
    攻击速度: 1, 攻击速度成长: 0.1, 攻击速度经验: 10, 攻击力等级: 20, 攻击速度等级: 30, 成长值: 3, 技能一: 0,
    技能二: -1, 技能三: -1, 技能一等级: 1, 技能二等级: 0, 技能三等级: 0, 技能一更换次数: 0, 技能二更换次数: 0,
    技能三更换次数: 0, 是否上阵: false, 是否锁定: false,
  };
}

let before_ = null; // what the second session left, for the restart to find

test('after a climb: one purchase of each kind, a chest, a trial run, a dream run, cloud save', async () => {
  // Weeks of idling later (scripted headless): best stage 60, six heroes, purses filled.
  const [, rec] = await headless([{ op: 'step', n: 1 }, { op: 'record' }]);
  const heroes = JSON.parse(rec.record).角色;
  for (const n of ['青锋', '白夜', '云逸', '墨离', '赤焰']) heroes.push(hero(n));
  await headless([
    { op: 'step', n: 1 },
    { op: 'set', field: '通关最大关卡数', value: 60 },
    { op: 'set', field: '角色', value: heroes },
    { op: 'set', field: '金币', value: 1e9 },
    { op: 'set', field: '兽肉', value: 1e6 },
    { op: 'set', field: '魂晶', value: 1e6 },
    { op: 'set', field: '清源之气', value: 1e5 },
    { op: 'set', field: '奇物石', value: 20 },
  ]);

  const game = await startGame();
  const { page } = game;
  try {
    await enterMainScene(page, 'offline-reward');
    await shot(page, 'main');

    // Meat: a hero from the hero tab.
    await tap(page, '背景/底部按钮/英雄按钮');
    await shot(page, 'tab-hero');
    await tap(page, '背景/yongbing/面板/英雄');
    await tap(page, '背景/yongbing/购买提示/面板/确定购买');
    await at(page, '背景/yongbingxianshi').waitFor({ state: 'visible', timeout: 5000 });
    await shot(page, 'recruit-card');
    await tap(page, '背景/yongbingxianshi/面板/退出');
    // Crystals: a chest from the equipment tab.
    await tap(page, '背景/底部按钮/装备按钮');
    await shot(page, 'tab-equipment');
    await tap(page, '背景/zhuangbei/宝箱阴影/装备获取界面/宝箱0/选择得宝箱0');
    await at(page, '背景/zhuangbeixianshi').waitFor({ state: 'visible', timeout: 5000 });
    await shot(page, 'chest-item');
    await tap(page, '背景/zhuangbeixianshi/点击任意出', { position: { x: 20, y: 20 } });
    // Gold: a spirit array from the spirit tab.
    await tap(page, '背景/底部按钮/灵气按钮');
    await tap(page, '背景/混沌之气/页面/面板/详情/升级');
    await shot(page, 'tab-spirit');
    // Diamonds: spirit essence from the shop tab.
    await tap(page, '背景/底部按钮/商店按钮');
    await tap(page, '背景/广告/卡片/' + (await page.evaluate(() => {
      const el = document.querySelector('[data-name="钻石购买5"]');
      const names = [];
      for (let e = el; e && e.dataset.name !== '卡片'; e = e.parentElement.closest('.n')) names.unshift(e.dataset.name);
      return names.join('/');
    })));
    assert.equal(await tip(page), '精魄购买成功！');
    await shot(page, 'tab-shop');
    await tap(page, '背景/底部按钮/角色按钮');
    // Clear qi: a brew; essence: a refining level; curio stones: a curio level.
    await tap(page, '背景/载入炼丹副本');
    await tap(page, '背景/炼丹/炼丹一次');
    await shot(page, 'alchemy');
    await tap(page, '背景/炼丹/关闭页面');
    await tap(page, '背景/载入炼妖面板');
    await tap(page, '背景/LianYao/炼妖1/金币加成升级');
    await shot(page, 'refining');
    await tap(page, '背景/LianYao/退出炼妖');
    await tap(page, '背景/载入奇物界面');
    assert.match(await tip(page), /奇物暂未解锁/);
    await tap(page, '背景/载入丹药界面');
    await shot(page, 'pills');
    await tap(page, '背景/danyao/面板/退出按钮');
    await tap(page, '背景/载入总属性加成面板');
    await shot(page, 'totals');
    await tap(page, '背景/jiacheng/面板/退出');

    // A trial run with five heroes, left once its first offer is taken.
    await tap(page, '背景/载入历战副本');
    const entry = '背景/ZaiRu';
    const row = (i) => `${entry}/列表/内容/坐标标识/ZaiRuJueSe${i}/选中角色`;
    await at(page, row(5)).waitFor({ state: 'visible', timeout: 10000 });
    for (const i of [1, 2, 3, 4, 5]) await tap(page, row(i));
    await shot(page, 'trial-entry');
    await tap(page, `${entry}/进入副本`);
    const run = '背景/LiZhan';
    await at(page, `${run}/奖励组件`).waitFor({ state: 'visible', timeout: 30000 });
    await shot(page, 'trial-offer');
    await tap(page, `${run}/奖励组件/奖励面板/奖励获得1`);
    await shot(page, 'trial-battle');
    // The fight goes on meanwhile: the next kill may open another offer, and the run's clock may end it
    // (its end panel has an exit of its own), either of them just before the tap.
    await tapUntil(page, `${run}/退出副本`, async () => (await page.locator(sel(run)).count()) === 0, [
      { panel: `${run}/奖励组件`, close: `${run}/奖励组件/奖励面板/奖励获得1` },
      { panel: `${run}/结束组件`, close: `${run}/结束组件/结束面板/退出副本` },
    ]);

    // A dream run: in, the opening gift, the first stop, then out of the dungeon.
    await tap(page, '背景/载入梦境副本');
    await at(page, '背景/FuBenZaiRu/面板/进入副本').waitFor({ state: 'visible', timeout: 10000 });
    await shot(page, 'dream-entry');
    await tap(page, '背景/FuBenZaiRu/面板/进入副本');
    const dream = '背景/FuBen';
    const gift = `${dream}/送宝物/面板/宝物选择先发制人卡片/宝物选择先发制人`;
    await at(page, gift).waitFor({ state: 'visible', timeout: 10000 });
    await shot(page, 'dream-gift');
    await tap(page, gift);
    await settle(page, 1800);
    await shot(page, 'dream-map');
    await tap(page, `${dream}/地图/Yuan/视图/内容/预制体父组件/anniu0_0`);
    await shot(page, 'dream-first-stop');
    for (const p of [`${dream}/休息事件/XiuXI/增加攻击力按钮`, `${dream}/休息事件/XiuXI/退出事件`])
      if (await shown(page, p)) await tap(page, p);
    await tap(page, `${dream}/中途退出副本`);
    await shot(page, 'dream-leave');
    await tap(page, `${dream}/退出副本按钮事件/面板/退出事件`);
    await at(page, '背景/zhandou').waitFor({ state: 'visible', timeout: 15000 });
    if (await shown(page, '背景/离线奖励/面板/关闭按钮')) await tap(page, '背景/离线奖励/面板/关闭按钮');

    // The cloud save: an account, then an upload and a download of this game.
    await tap(page, '背景/载入设置面板');
    await tap(page, '背景/设置/面板/打开云存档');
    const cloud = '背景/cundang/面板/卡片';
    for (const [name, value] of [['账号物体', 'player01'], ['密码物体', 'secret-0417']]) {
      const input = at(page, `${cloud}/${name}`).locator('input');
      await input.click();
      await input.fill(value);
      await input.press('Enter');
      await settle(page);
      await unscroll(page);
    }
    await tap(page, `${cloud}/注册`);
    const msg = `${cloud}/文本提示文本`;
    await waitText(page, msg, /注册成功/);
    await tap(page, `${cloud}/登录`);
    await waitText(page, msg, /登陆成功/);
    await tap(page, `${cloud}/上传`);
    await waitText(page, msg, /上传成功/);
    await shot(page, 'cloud-upload');
    await tap(page, `${cloud}/下载`);
    // The cloud's copy shows beside the local record first.
    await at(page, '背景/cundang/面板/存档对比/面板/确定替换').waitFor({ timeout: 15000 });
    await shot(page, 'cloud-compare');
    await tap(page, '背景/cundang/面板/存档对比/面板/确定替换');
    await waitText(page, msg, /下载成功/);
    await shot(page, 'cloud-download');
    await tap(page, `${cloud}/关闭`);
    if (await shown(page, '背景/离线奖励/面板/关闭按钮')) await tap(page, '背景/离线奖励/面板/关闭按钮');
    await shot(page, 'main-after');
    before_ = {
      diamonds: await textOf(page, '背景/zhandou/钻石显示文本'),
      best: await textOf(page, '背景/zhandou/金币减免文本'),
      sixth: await textOf(page, '背景/zhandou/角色列表/juese2/名称'),
    };
    assert.deepEqual(page.errors, []);
  } finally {
    await game.stop();
  }
  const [, after] = await headless([{ op: 'step', n: 1 }, { op: 'record' }]);
  const r = JSON.parse(after.record);
  assert.equal(r.角色.length, 7, 'the recruit joined the six');
  assert.equal(r.武器.length + r.衣服.length + r.裤子.length + r.鞋子.length + r.手套.length, 1, 'one item from the chest');
  assert.equal(r.凡品聚灵阵等级, 1);
  assert.equal(r.历战副本进入次数, 4);
  assert.equal(r.绑定账号, 'player01');
  before_.record = r;
});

test('a restart finds everything as it was', async () => {
  assert.ok(before_, 'the second session ran');
  const game = await startGame();
  const { page } = game;
  try {
    await enterMainScene(page);
    assert.equal(await textOf(page, '背景/zhandou/钻石显示文本'), before_.diamonds);
    assert.equal(await textOf(page, '背景/zhandou/金币减免文本'), before_.best);
    assert.equal(await textOf(page, '背景/zhandou/角色列表/juese2/名称'), before_.sixth);
    await tap(page, '背景/载入设置面板');
    const card = '背景/设置/面板';
    const on = (p) => page.locator(sel(`${card}/${p}`)).first().evaluate((el) => el.classList.contains('on'));
    assert.equal(await on('背景音乐选中框行/背景音乐选中框'), false);
    assert.equal(await on('背景音效选中框行/背景音效选中框'), true);
    assert.equal(await on('过关提示选中框行/过关提示选中框'), true);
    assert.equal(await on('自动升级选中框行/自动升级选中框'), true);
    assert.equal(await on('低损耗模式选中框行/低损耗模式选中框'), false);
    await shot(page, 'settings-after-restart');
    await tap(page, `${card}/关闭按钮`);
    assert.equal(await page.locator(sel('背景/矩形引导')).count(), 0, 'no tutorial for a player past it');
  } finally {
    await game.stop();
  }
  const [, rec] = await headless([{ op: 'step', n: 1 }, { op: 'record' }]);
  const r = JSON.parse(rec.record);
  for (const k of ['钻石', '通关最大关卡数', '技能自选书', '精魄', '凡品聚灵阵等级', '历战副本进入次数', '梦境副本进入次数',
    '礼包', '新手教程', '绑定账号', '背景音乐是否开启', '过关提示关闭'])
    assert.deepEqual(r[k], before_.record[k], k);
  assert.deepEqual(r.角色.map((h) => h.名字), before_.record.角色.map((h) => h.名字));
});

test('every screen passed fits the phone: no text off the canvas, nothing too small to read or hit', (t) => {
  if (unscrolled.length) t.diagnostic(`clipped boxes a tap had scrolled, put back: ${unscrolled.join('; ')}`);
  assert.ok(shots >= 30, `pictures taken: ${shots}`);
  assert.deepEqual(problems, []);
});
