// The phone build as a player meets it: chromium at a phone's size with touch, the page, its module and
// its login, time and cloud save all from one real idle-services (with a real SQLite file) that serves
// the build's folder at /. A new player plays through the tutorial; a reload keeps the progress; with the
// network off a reload starts from the cache and plays; a tab closed at seeded random moments while
// the game autosaves leaves a save that loads, never a new game. Skipped without the phone build.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { fileURLToPath } from 'node:url';

import { launchChromium } from '../../web/tests/harness.mjs';
import { byPath as at, nodeSelector as sel, startServices } from '../screens.mjs';
import { missingPhoneBuild } from './phone_build.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const folder = path.resolve(process.env.IDLE_WASM_DIR || path.join(root, 'build/wasm'), 'phone');
const servicesBin =
  process.env.IDLE_SERVICES_BIN || path.join(process.env.IDLE_BUILD_DIR || path.join(root, 'build/release'), 'services/idle-services');
const noBuild = missingPhoneBuild(!fs.existsSync(path.join(folder, 'sw.js')), path.join(folder, 'sw.js')) ||
  missingPhoneBuild(!fs.existsSync(servicesBin), servicesBin);

let services = null;
let servicesDir = '';
let url = '';
let browser = null;
const skip = noBuild;
const servicesArgs = [
  '--set', `web.root=${folder}`,
  '--set', 'security.argon2_opslimit=1', '--set', 'security.argon2_memlimit_kib=64',
];

before(async () => {
  if (skip) return;
  servicesDir = fs.mkdtempSync(path.join(os.tmpdir(), 'idle-phone-services-'));
  // With the build there, services that fail to start or to serve it are a fault, not a reason to skip.
  services = await startServices(servicesBin, servicesDir, servicesArgs);
  url = `http://127.0.0.1:${services.ports.http}/`;
  const page = await fetch(url);
  assert.ok(page.ok && /text\/html/.test(page.headers.get('content-type') || ''),
    `idle-services does not serve the phone build at / (${page.status} ${page.headers.get('content-type')})`);
  browser = await launchChromium({ touch: true, profilePrefix: 'idle-phone-services-' });
});

after(async () => {
  await browser?.close();
  await services?.stop();
  if (servicesDir) fs.rmSync(servicesDir, { recursive: true, force: true });
});

// ---- the page ------------------------------------------------------------------------------------------

const settle = (page, ms = 350) => page.waitForTimeout(ms);

async function tap(page, p) {
  await at(page, p).tap({ timeout: 10000 });
  await settle(page);
}

// The boss bobs as it is hit: a tap at its centre, which must be the boss's.
async function tapMoving(page, p) {
  const box = await at(page, p).boundingBox();
  await page.touchscreen.tap(box.x + box.width / 2, box.y + box.height / 2);
  await settle(page);
}

const shown = (page, p) => at(page, p).isVisible();

async function open(page) {
  await page.goto(url);
  await page.waitForFunction(() => window.__idle && window.__idle.frames > 0 && window.__idle.conn?.isOpen, null, {
    timeout: 20000,
  });
}

// From the launch scene into the main scene, past the start-up panel when it comes up.
async function enterMainScene(page) {
  await tap(page, '载入游戏主页面');
  await at(page, '背景/zhandou').waitFor({ state: 'visible', timeout: 20000 });
  await settle(page, 1500); // the network time answers
  const close = '背景/离线奖励/面板/关闭按钮';
  if (await shown(page, close)) await tap(page, close);
}

const names = (page) =>
  page.evaluate(
    () =>
      new Promise((resolve, reject) => {
        const req = indexedDB.open('idle-game', 1);
        req.onsuccess = () => {
          const keys = req.result.transaction('files').objectStore('files').getAllKeys();
          keys.onsuccess = () => (resolve(keys.result), req.result.close());
          keys.onerror = () => reject(keys.error);
        };
        req.onerror = () => reject(req.error);
      }),
  );

const NEW_GAME_TIP = '存档无法读取，原文件已另存，已开始新游戏。';
const tutorial = '背景/矩形引导';

// ---- the run ---------------------------------------------------------------------------------------------

test('a new player logs in and plays through the tutorial on the phone', { skip: skip || undefined }, async (t) => {
  if (skip) return t.skip(skip);
  const page = await browser.context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  await open(page);
  await at(page, '载入游戏/login/卡片/登录').waitFor({ state: 'visible', timeout: 15000 });
  await tap(page, '载入游戏/login/卡片/登录');
  await at(page, '载入游戏/login').waitFor({ state: 'hidden', timeout: 15000 });
  await enterMainScene(page);
  assert.equal(await page.evaluate(() => window.__idle.wakeLock), true, 'the wake lock is held while visible');

  const view = `${tutorial}/新手引导界面`;
  await at(page, view).waitFor({ state: 'visible', timeout: 10000 });
  await tap(page, '背景/zhandou/角色列表/juese0/升级');
  await tap(page, '背景/shengji/面板/攻击力升级/攻击力升级按钮');
  await tap(page, '背景/shengji/面板/攻击速度升级/攻击速度升级按钮');
  await tap(page, '背景/shengji/打开成长道具');
  await tap(page, '背景/shengji/成长道具/面板/道具0/提高成长值');
  await tap(page, '背景/shengji/成长道具/面板/关闭');
  // A finger's swipe up the strip beside the skills.
  const strip = await at(page, `${view}/滑动条`).boundingBox();
  const x = strip.x + strip.width / 2;
  const cdp = await page.context().newCDPSession(page);
  const touch = (type, y) =>
    cdp.send('Input.dispatchTouchEvent', { type, touchPoints: type === 'touchEnd' ? [] : [{ x, y }] });
  await touch('touchStart', strip.y + strip.height - 4);
  for (let i = 1; i <= 8; i++) await touch('touchMove', strip.y + strip.height * (1 - i / 8) + 2);
  await touch('touchEnd');
  await settle(page, 500);
  await at(page, '背景/shengji/面板/技能/技能二/技能升级').waitFor({ state: 'hidden', timeout: 5000 });
  await tap(page, '背景/shengji/面板/技能/技能二/更换技能二');
  await tap(page, '背景/shengji/更换技能/面板/queding');
  await tap(page, '背景/shengji/面板/dianji');
  await tapMoving(page, '背景/zhandou/dianji/BOSS图像');
  await at(page, `${view}/关闭按钮`).waitFor({ state: 'visible', timeout: 5000 });
  await tap(page, `${view}/关闭按钮`);
  assert.equal(await page.locator(sel(tutorial)).count(), 0, 'the overlay is gone');
  assert.deepEqual(errors, []);

  // A reload at once keeps the progress (the page saves as it goes): no login card, no tutorial.
  await open(page);
  assert.equal(await shown(page, '载入游戏/login/卡片/登录'), false, 'the login is remembered');
  await enterMainScene(page);
  assert.equal(await page.locator(sel(tutorial)).count(), 0, 'the tutorial stays done');

  // With the network off the service worker's cache starts the game, and it plays.
  await page.waitForFunction(() => !!navigator.serviceWorker.controller, null, { timeout: 10000 });
  await browser.context.setOffline(true);
  try {
    await open(page);
    await enterMainScene(page);
    assert.equal(await page.locator(sel(tutorial)).count(), 0);
    for (let i = 0; i < 3; i++) await tapMoving(page, '背景/zhandou/dianji/BOSS图像');
    assert.ok(await shown(page, '背景/zhandou'), 'the battle plays offline');
  } finally {
    await browser.context.setOffline(false);
  }
  await page.close();
});

test('a tab closed at random moments while the game autosaves always comes back to the saved game', { skip: skip || undefined }, async (t) => {
  if (skip) return t.skip(skip);
  // A fixed seed, so a failing run can be played again.
  let state = 20261225;
  const random = () => ((state = (state * 1103515245 + 12345) % 2 ** 31) / 2 ** 31);
  for (let round = 0; round < 6; round++) {
    const page = await browser.context.newPage();
    await open(page);
    await enterMainScene(page);
    await settle(page, Math.floor(random() * 3000));
    // As a swipe away of the tab: no unload handlers run.
    await page.close({ runBeforeUnload: false });

    const next = await browser.context.newPage();
    await open(next);
    await enterMainScene(next);
    assert.equal(await next.locator(sel(tutorial)).count(), 0, `round ${round}: not a new game`);
    assert.equal(await next.getByText(NEW_GAME_TIP).count(), 0, `round ${round}: no damaged save`);
    const files = await names(next);
    assert.ok(files.includes('Save.data') && files.includes('Save.data1'), `round ${round}: ${files}`);
    assert.deepEqual(files.filter((f) => f.includes('.unreadable-')), [], `round ${round}: nothing kept aside`);
    await next.close();
  }
});

test('the cloud save uploads and downloads through the services WebSocket', { skip: skip || undefined }, async (t) => {
  if (skip) return t.skip(skip);
  const page = await browser.context.newPage();
  const sockets = [];
  page.on('websocket', (ws) => sockets.push(new URL(ws.url()).pathname));
  await open(page);
  await enterMainScene(page);
  await tap(page, '背景/载入设置面板');
  await tap(page, '背景/设置/面板/打开云存档');
  const cloud = '背景/cundang/面板/卡片';
  for (const [name, value] of [['账号物体', 'phone01'], ['密码物体', 'secret-0417']]) {
    const input = at(page, `${cloud}/${name}`).locator('input');
    await input.tap();
    await input.fill(value);
    await input.press('Enter');
    await settle(page);
  }
  const msg = `${sel(cloud)} ${sel('文本提示文本')} > .w > .tx`;
  const says = (re) =>
    page.waitForFunction(([s, src]) => new RegExp(src).test(document.querySelector(s)?.textContent || ''), [msg, re.source], {
      timeout: 15000,
    });
  await tap(page, `${cloud}/注册`);
  await says(/注册成功/);
  await tap(page, `${cloud}/登录`);
  await says(/登陆成功/);
  await tap(page, `${cloud}/上传`);
  await says(/上传成功/);
  await tap(page, `${cloud}/下载`);
  // The cloud's copy shows beside the local record first.
  await tap(page, '背景/cundang/面板/存档对比/面板/确定替换');
  await says(/下载成功/);
  assert.ok(sockets.length >= 4 && sockets.every((p) => p === '/ws/save'), `one socket per request: ${sockets}`);
  await page.close();
});

// ---- a hidden page ---------------------------------------------------------------------------------------

// The page hidden or shown as the browser does it when the player leaves for another app or comes back.
const setVisibility = (page, state) =>
  page.evaluate((v) => {
    if (!window.__visibility) {
      for (const [key, read] of [['visibilityState', () => window.__visibility], ['hidden', () => window.__visibility === 'hidden']])
        Object.defineProperty(document, key, { configurable: true, get: read });
    }
    window.__visibility = v;
    document.dispatchEvent(new Event('visibilitychange'));
  }, state);

// The world's clock moved on by `seconds`: the phone's (Date.now, which the game reads) and the time the
// services answer, which start again on the same port with the same data.
async function timePasses(page, seconds) {
  await page.evaluate((ms) => {
    if (window.__clockShift === undefined) {
      const real = Date.now.bind(Date);
      window.__clockShift = 0;
      Date.now = () => real() + window.__clockShift;
    }
    window.__clockShift += ms;
  }, seconds * 1000);
  const moved = (Number(servicesArgs.movedSeconds) || 0) + seconds;
  servicesArgs.movedSeconds = moved;
  await services.stop();
  services = await startServices(servicesBin, servicesDir, [
    ...servicesArgs,
    '--set', `listen.http=127.0.0.1:${services.ports.http}`,
    '--set', `time.offset_seconds=${moved}`,
  ]);
}

const PANEL = '背景/离线奖励/面板';
const panelText = (page) => page.evaluate((p) => window.__idle.model.find(p)?.tx?.s ?? null, `${PANEL}/离线时间文本`);

test('a page hidden for a while pays the offline reward for that time once, when it shows again', { skip: skip || undefined }, async (t) => {
  if (skip) return t.skip(skip);
  const page = await browser.context.newPage();
  await open(page);
  await enterMainScene(page);

  // Away two hours: shown again, the time query runs as at the main scene's start and pays for them.
  await setVisibility(page, 'hidden');
  await timePasses(page, 7200);
  await setVisibility(page, 'visible');
  await at(page, `${PANEL}/关闭按钮`).waitFor({ state: 'visible', timeout: 15000 });
  assert.match(await panelText(page), /^离线2小时0分钟\d+秒\n获得以下奖励：$/);
  const damage = await page.evaluate((p) => window.__idle.model.find(p)?.tx?.s, `${PANEL}/数据0/离线数据文本0`);
  assert.ok(Number(damage) > 0, `the heroes' hits of those hours are paid: ${damage}`);
  await tap(page, `${PANEL}/关闭按钮`);

  // Hidden and shown again at once: nothing more is paid, and the closed panel stays closed.
  await setVisibility(page, 'hidden');
  await setVisibility(page, 'visible');
  await settle(page, 1500);
  assert.equal(await shown(page, `${PANEL}/关闭按钮`), false, 'no second reward for the same absence');

  // A second absence pays for its own hour only: the first two were paid once, not again.
  await setVisibility(page, 'hidden');
  await timePasses(page, 3600);
  await setVisibility(page, 'visible');
  await at(page, `${PANEL}/关闭按钮`).waitFor({ state: 'visible', timeout: 15000 });
  assert.match(await panelText(page), /^离线1小时0分钟\d+秒\n获得以下奖励：$/);
  await page.close();
});
