// The browser client against the built game: the page from the printed address, the main scene with
// Chinese text, and every kind of input reaching the game (through the test scene "WebTest").
import { after, before, describe, test, test as nodeTest } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import os from 'node:os';
import http from 'node:http';
import path from 'node:path';
import { gameBin, node, openGame, shotDir, startBrowser, startGame, textOf, waitForText, waitForTree } from './harness.mjs';
import { pastTutorial, runHeadless } from '../../tests/screens.mjs';
import { closeStartPanel, noTimeService } from '../../tests/start_panel.mjs';

const PHONE = { width: 390, height: 844 };
const DESKTOP = { width: 1366, height: 900 };

let browser;
before(async () => {
  browser = await startBrowser();
});
after(async () => {
  await browser?.close();
});

// The platform fonts chromium drew a node's text with.
async function fontsOf(page, selector) {
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('DOM.enable');
  await cdp.send('CSS.enable');
  const { root } = await cdp.send('DOM.getDocument', { depth: -1 });
  const { nodeId } = await cdp.send('DOM.querySelector', { nodeId: root.nodeId, selector });
  const { fonts } = await cdp.send('CSS.getPlatformFontsForNode', { nodeId });
  await cdp.detach();
  return fonts.map((f) => f.familyName);
}

// A raw WebSocket handshake: the status code the game answers with.
function handshake(port, token, origin) {
  return new Promise((resolve, reject) => {
    const headers = {
      Connection: 'Upgrade',
      Upgrade: 'websocket',
      'Sec-WebSocket-Version': '13',
      'Sec-WebSocket-Key': crypto.randomBytes(16).toString('base64'),
    };
    if (origin) headers.Origin = origin;
    const req = http.request({ host: '127.0.0.1', port, path: '/ws?t=' + encodeURIComponent(token), headers });
    req.on('upgrade', (res, socket) => {
      socket.destroy();
      resolve(res.statusCode);
    });
    req.on('response', (res) => {
      res.resume();
      resolve(res.statusCode);
    });
    req.on('error', reject);
    req.end();
  });
}

describe('main scene', () => {
  let game;
  before(async () => {
    game = await startGame({ scene: 'SampleScene' });
  });
  after(async () => {
    await game?.stop();
  });

  test('the printed address opens the game with Chinese text drawn in a CJK font', async () => {
    for (const [label, size] of [['phone', PHONE], ['desktop', DESKTOP]]) {
      const page = await openGame(browser, game.url, size);
      const texts = await page.locator('.tx').allTextContents();
      assert.ok(texts.some((t) => /[\u4e00-\u9fff]/.test(t)), 'no Chinese text in ' + JSON.stringify(texts));
      // The first text with Chinese in it, drawn with an installed CJK font rather than boxes.
      const idx = texts.findIndex((t) => /[\u4e00-\u9fff]/.test(t));
      await page.evaluate((i) => document.querySelectorAll('.tx')[i].setAttribute('data-probe', '1'), idx);
      const fonts = await fontsOf(page, '[data-probe="1"]');
      assert.ok(fonts.some((f) => /CJK|Han|Hei|PingFang|YaHei/i.test(f)), 'fonts used: ' + fonts.join(', '));
      // The canvas stays a portrait between 9:16 and 9:21 inside the window: a phone's own shape
      // fills it, a wide window shows the 9:16 canvas at its whole height.
      const box = await page.locator('#canvas').boundingBox();
      const aspect = box.height / box.width;
      assert.ok(aspect >= 16 / 9 - 0.01 && aspect <= 21 / 9 + 0.01, `canvas ${box.width}×${box.height}`);
      assert.ok(box.width <= size.width + 1 && box.height <= size.height + 1);
      if (label === 'phone') assert.ok(box.width >= size.width - 1 && box.height >= size.height - 1, 'no bars on a phone');
      else assert.ok(box.height >= size.height - 1 && Math.abs(aspect - 16 / 9) < 0.01);
      await page.screenshot({ path: path.join(shotDir(), `main-${label}.png`) });
      assert.deepEqual(page.errors, []);
      await page.close();
    }
  });

  test('a wrong token or a foreign origin is refused; the right ones are let in', async () => {
    assert.equal(await handshake(game.port, game.token, game.origin), 101);
    assert.equal(await handshake(game.port, game.token, `http://localhost:${game.port}`), 101);
    assert.equal(await handshake(game.port, 'not-the-token', game.origin), 403);
    assert.equal(await handshake(game.port, '', game.origin), 403);
    assert.equal(await handshake(game.port, game.token, 'http://evil.example'), 403);
    assert.equal(await handshake(game.port, game.token, `http://evil.example:${game.port}`), 403);
    assert.equal(await handshake(game.port, game.token, ''), 403);
    // A page opened without the token never gets the game.
    const page = await browser.context.newPage();
    await page.goto(game.url.replace(/t=[0-9a-f]+/, 't=0000'));
    await page.waitForFunction(() => document.getElementById('status').textContent.includes('无法连接'), null, {
      timeout: 20000,
    });
    assert.equal(await page.evaluate(() => window.__idle.frames), 0);
    await page.close();
  });
});

describe('larger text', () => {
  let game;
  let data;
  before(async () => {
    // A player past the tutorial, so that the settings can be opened as a player opens them.
    data = fs.mkdtempSync(path.join(os.tmpdir(), 'idle-web-text-'));
    const start = ['--scene', 'SampleScene', ...noTimeService];
    await runHeadless(gameBin, data, start, [pastTutorial, { op: 'step', n: 1 }], { closePanel: true, stderr: 'ignore' });
    game = await startGame({ scene: 'SampleScene', dataDir: data, extra: noTimeService });
  });
  after(async () => {
    await game?.stop();
    if (data) fs.rmSync(data, { recursive: true, force: true });
  });

  test('the settings draw texts larger at once, a new tab too, and none grows out of its box', async () => {
    const page = await openGame(browser, game.url, PHONE);
    await closeStartPanel(page);
    assert.equal(await page.evaluate(() => window.__idle.view.textScale), 1);
    await node(page, '载入设置面板').click();
    for (const scale of [1.15, 1.3]) {
      await node(page, '文字大小').click();
      await page.waitForFunction((s) => window.__idle.view.textScale === s, scale, { timeout: 5000 });
    }
    await page.locator('[data-name="设置"] [data-name="面板"] > [data-name="关闭按钮"]').first().click();
    await page.locator('[data-name="设置"]').first().waitFor({ state: 'detached', timeout: 5000 });
    const report = await page.evaluate(() => {
      const { model, view } = window.__idle;
      // The size a text has without the setting: its own, or the least that reads on this screen.
      const least = parseFloat(getComputedStyle(document.documentElement).getPropertyValue('--min-text')) || 0;
      const grown = [];
      const spilled = [];
      for (const box of document.querySelectorAll('.tx')) {
        if (box.offsetParent === null) continue; // not on the screen
        const el = box.parentElement.parentElement;
        const n = model.get(Number(el.dataset.id));
        if (!n || !n.tx || !box.textContent) continue;
        const larger = parseFloat(getComputedStyle(box).fontSize) > Math.max(n.tx.z, least) + 0.5;
        if (larger) grown.push(el.dataset.name);
        // Taller than its box only where it already was at its own size: the setting made none worse.
        if (larger && box.firstChild.offsetHeight > box.clientHeight + 1) spilled.push(el.dataset.name);
      }
      return { scale: view.textScale, grown, spilled };
    });
    assert.ok(report.grown.includes('jinbibiaoqian'), 'grown: ' + report.grown.join(', '));
    assert.deepEqual(report.spilled, []);
    await page.screenshot({ path: path.join(shotDir(), 'main-larger-text.png') });
    assert.deepEqual(page.errors, []);
    // A tab opened later gets the size with the whole tree.
    const second = await openGame(browser, game.url, PHONE);
    assert.equal(await second.evaluate(() => window.__idle.view.textScale), 1.3);
    await second.close();
    await page.close();
  });
});

describe('save export and import (main scene)', () => {
  let game;
  let data;
  before(async () => {
    // A player past the tutorial, whose guide would otherwise stand over the menu.
    data = fs.mkdtempSync(path.join(os.tmpdir(), 'idle-web-transfer-'));
    const lines = [{ op: 'set', field: '新手教程', value: 9 }, { op: 'step', n: 1 }, { op: 'quit' }];
    execFileSync(gameBin, ['--headless', '--data-dir', data, '--scene', 'SampleScene'], {
      input: lines.map((l) => JSON.stringify(l)).join('\n') + '\n',
      stdio: ['pipe', 'ignore', 'ignore'],
    });
    game = await startGame({ scene: 'SampleScene', dataDir: data });
  });
  after(async () => {
    await game?.stop();
    if (data) fs.rmSync(data, { recursive: true, force: true });
  });

  const fieldText = (page, name) =>
    page.evaluate((n) => [...window.__idle.model.nodes.values()].find((x) => x.n === n && x.in)?.in.s, name);

  test('the save downloads as a file, and a chosen file of it arrives whole and imports', async () => {
    const page = await openGame(browser, game.url, PHONE);
    if (await node(page, '离线奖励').isVisible()) await node(page, '离线奖励').locator('[data-name="关闭按钮"]').click();
    await node(page, '载入设置面板').click();
    await node(page, '打开导出导入').click();
    await page.waitForFunction(() => [...window.__idle.model.nodes.values()].some((x) => x.n === '导出文本' && x.in?.s));
    const [download] = await Promise.all([page.waitForEvent('download'), node(page, '下载存档文件').click()]);
    assert.match(download.suggestedFilename(), /^修仙存档-\d{8}-\d{4}\.txt$/);
    const saved = fs.readFileSync(await download.path(), 'utf8');
    assert.equal(saved, await fieldText(page, '导出文本'));
    assert.match(saved, /^XXCD1:/);
    await browser.context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: game.origin });
    await node(page, '复制存档文本').click();
    await page.waitForFunction((want) => navigator.clipboard.readText().then((t) => t === want), saved);

    // Broken into short indented lines, as a chat or a note may pass it on: longer than one message
    // carries, so it reaches the game in pieces.
    const wrapped = saved.replace(/.{8}/g, '$&\r\n  ');
    assert.ok(Buffer.byteLength(wrapped) > 4096, `only ${Buffer.byteLength(wrapped)} bytes`);
    const [chooser] = await Promise.all([page.waitForEvent('filechooser'), node(page, '选择存档文件').click()]);
    await chooser.setFiles({ name: 'save.txt', mimeType: 'text/plain', buffer: Buffer.from(wrapped) });
    await page.waitForFunction((w) => [...window.__idle.model.nodes.values()].some((x) => x.n === '导入文本' && x.in?.s === w), wrapped);
    await node(page, '导入').click();
    await node(page, '确定替换').click();
    // The shared tip line, not the cloud panel's line of the same name.
    await page.waitForFunction(() =>
      [...document.querySelectorAll('[data-name="文本提示文本"] > .w > .tx')].some((e) => /存档已导入/.test(e.textContent)),
    );
    assert.deepEqual(page.errors, []);
    await page.close();
  });
});

describe('every widget kind (test scene)', () => {
  let game;
  let page;
  let missing = '';
  before(async () => {
    try {
      game = await startGame({ scene: 'WebTest' });
    } catch (e) {
      // The host registers the test scene; a game built without it cannot run these.
      if (!/unknown scene/.test(e.message)) throw e;
      missing = 'this idle-game has no WebTest scene (app::registerWebTestScene is not called)';
      return;
    }
    page = await openGame(browser, game.url, PHONE);
  });
  after(async () => {
    await page?.close();
    await game?.stop();
  });
  const test = (name, fn) =>
    nodeTest(name, async (t) => {
      if (missing) return t.skip(missing);
      await fn(t);
    });

  test('shows the scene: rich-text colours, pictures, placeholder, controls', async () => {
    const title = node(page, '标题');
    const colours = await title.locator('.tx span span').evaluateAll((els) => els.map((e) => getComputedStyle(e).color));
    assert.deepEqual(colours, ['rgb(255, 215, 0)', 'rgb(0, 255, 1)']);
    assert.equal(await node(page, '怪物').locator('.im.icon').count(), 1);
    assert.equal(await node(page, '未知图片').locator('.im.ph').count(), 1);
    assert.equal(await node(page, '灰色按钮').evaluate((e) => e.classList.contains('off')), true);
    assert.equal(await node(page, '半透明组').evaluate((e) => getComputedStyle(e).opacity), '0.5');
    await page.screenshot({ path: path.join(shotDir(), 'widgets-phone.png') });
    const wide = await openGame(browser, game.url, DESKTOP);
    await wide.screenshot({ path: path.join(shotDir(), 'widgets-desktop.png') });
    await wide.close();
  });

  test('a click changes what the game shows, in every tab', async () => {
    await page.evaluate(() => {
      const sound = window.__idle.sound;
      window.__played = [];
      const play = sound.effect.bind(sound);
      sound.effect = (clip, level) => (window.__played.push(clip), play(clip, level));
    });
    const other = await openGame(browser, game.url, DESKTOP);
    try {
      await node(page, '计数按钮').click();
      await waitForText(other, '点击次数', '点击次数：1');
    } finally {
      // Only the page in front runs its animation frames, which the waits below poll on.
      await other.close();
    }
    await waitForText(page, '点击次数', '点击次数：1');
    // The health bar's fill went down with it.
    const clip = await node(page, '血条').locator('.im').evaluate((e) => e.style.clipPath);
    assert.match(clip, /^inset\(0(px)? 10(\.0+)?% 0(px)? 0(px)?\)$/);
    // The first touch let sound start; the game's one-shot effect for the hit played.
    await page.waitForFunction(() => window.__played.includes('剑击嗖的声音'));
    assert.equal(await page.evaluate(() => window.__idle.sound.ctx.state), 'running');
    assert.equal(await page.locator('#sound-hint').isHidden(), true);
    // Nothing behind a group that takes no input, and no disabled button, reaches the game.
    await node(page, '无效按钮').click({ force: true });
    await node(page, '灰色按钮').click({ force: true });
    await node(page, '计数按钮').click();
    await waitForText(page, '点击次数', '点击次数：2');
  });

  test('a tap on a phone screen is a click', async () => {
    const tab = await openGame(browser, game.url, PHONE);
    const cdp = await tab.context().newCDPSession(tab);
    await cdp.send('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 5 });
    const before = Number((await textOf(tab, '点击次数')).split('：')[1]);
    const box = await node(tab, '计数按钮').boundingBox();
    const at = [{ x: box.x + box.width / 2, y: box.y + box.height / 2 }];
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: at });
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
    await waitForText(tab, '点击次数', '点击次数：' + (before + 1));
    await cdp.detach();
    await tab.close();
  });

  test('a held button repeats on the game side until it is let go', async () => {
    const box = await node(page, '长按按钮').boundingBox();
    await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
    await page.mouse.down();
    await waitForText(page, '长按次数', '长按次数：5');
    // Lifting the finger off the button still lets it go.
    await page.mouse.move(5, 5);
    await page.mouse.up();
    // The release reaches the game some frames later (longer on a busy machine): the count must come
    // to rest soon after, not keep repeating.
    let last = await textOf(page, '长按次数');
    let still = false;
    for (let i = 0; i < 10 && !still; i++) {
      await page.waitForTimeout(400);
      const now = await textOf(page, '长按次数');
      still = now === last;
      last = now;
    }
    assert.ok(still, `the held button kept repeating after release (${last})`);
  });

  test('a toggle and a slider reach the game', async () => {
    await node(page, '开关').click();
    await waitForText(page, '开关状态', '开关：开');
    // The scene un-mutes the music with it; the generated loop plays.
    await page.waitForFunction(() => window.__idle.sound.musicOn && !window.__idle.sound.state.mu.m);
    assert.equal(await node(page, '开关').evaluate((e) => e.classList.contains('on')), true);
    const box = await node(page, '滑动条').boundingBox();
    await page.mouse.move(box.x + 2, box.y + box.height / 2);
    await page.mouse.down();
    await page.mouse.move(box.x + box.width * 0.5, box.y + box.height / 2, { steps: 5 });
    await page.mouse.move(box.x + box.width * 0.8, box.y + box.height / 2, { steps: 5 });
    await page.mouse.up();
    await waitForText(page, '滑动条数值', '数值：0.80');
    // The music player follows the slider (the scene sets its volume), and the page hears it.
    await page.waitForFunction(() => Math.abs(window.__idle.sound.state.mu.v - 0.8) < 0.01);
  });

  test('a scrollbar drags and the wheel scrolls', async () => {
    const box = await node(page, '滚动条').boundingBox();
    await page.mouse.move(box.x + box.width / 2, box.y + 5);
    await page.mouse.down();
    await page.mouse.move(box.x + box.width / 2, box.y + box.height - 2, { steps: 4 });
    await page.mouse.up();
    await waitForText(page, '滚动位置', '滚动：1.00');
    await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
    await page.mouse.wheel(0, -100);
    await waitForText(page, '滚动位置', '滚动：0.90');
  });

  test('an input field takes Chinese through an input method and sends it when the edit ends', async () => {
    const field = node(page, '输入框').locator('input');
    await field.click();
    const cdp = await page.context().newCDPSession(page);
    // An input method composes pinyin first; nothing goes to the game until the edit ends.
    await cdp.send('Input.imeSetComposition', { text: 'zhang', selectionStart: 5, selectionEnd: 5 });
    await cdp.send('Input.insertText', { text: '张' });
    await cdp.send('Input.imeSetComposition', { text: 'san', selectionStart: 3, selectionEnd: 3 });
    await cdp.send('Input.insertText', { text: '三' });
    await cdp.detach();
    assert.equal(await textOf(page, '输入内容'), '输入：');
    await page.keyboard.press('Enter');
    await waitForText(page, '输入内容', '输入：张三');
    // The field's character limit holds.
    await field.click();
    await field.fill('一二三四五六七八九十');
    await page.keyboard.press('Enter');
    await waitForText(page, '输入内容', '输入：一二三四五六七八');
  });

  test('Escape and the browser back gesture are the back key', async () => {
    await page.keyboard.press('Escape');
    await waitForText(page, '返回次数', '返回次数：1');
    await page.goBack();
    await waitForText(page, '返回次数', '返回次数：2');
    assert.match(page.url(), /t=[0-9a-f]+/); // still on the game
  });

  test('a panel destroyed and rebuilt in one frame shows once, renewed', async () => {
    await node(page, '重建面板').click();
    await waitForText(page, '面板文字', '面板第2版');
    assert.equal(await page.locator('[data-name="面板"]').count(), 1);
  });

  test('a dropped connection recovers with the whole tree', async () => {
    await page.evaluate(() => window.__idle.conn.drop(500));
    await page.waitForFunction(() => !document.getElementById('status').hidden);
    await page.waitForFunction(() => window.__idle.conn.isOpen && document.getElementById('status').hidden, null, {
      timeout: 15000,
    });
    const before = Number((await textOf(page, '点击次数')).split('：')[1]);
    await node(page, '计数按钮').click();
    await waitForText(page, '点击次数', '点击次数：' + (before + 1));
    assert.equal(await page.locator('[data-name="WebTest"]').count(), 1);
    assert.deepEqual(page.errors, []);
  });
});
