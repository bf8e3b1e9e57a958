// The feel of the main screen in a phone-size browser. Swipe scrolling: at the tutorial's fourth step
// ("上滑可以看到技能…") a finger drawn up the hero's skills on the upgrade panel scrolls them and the
// tutorial goes on, with no tap on the thin strip beside them; a short move is still a tap; a swipe up
// the roster turns its page. Feedback: a tap on the boss shakes it, pops its number and pulses the
// coin, a number shown again from the pool as well, and low-power mode stops them all.
//
//   node --test tests/shell/swipe.test.mjs   (IDLE_GAME_BIN)
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { test } from 'node:test';
import { byPath, openGame, openPhoneBrowser, runHeadless, sourceDir, startWebView, strikingHero } from '../screens.mjs';
import { closeStartPanel, noTimeService } from '../start_panel.mjs';

const gameBin = process.env.IDLE_GAME_BIN || path.join(sourceDir, 'build', 'release', 'app', 'idle-game');
const args = ['--seed', '7', '--clock', '2026-12-18T00:30:07', '--scene', 'SampleScene', ...noTimeService];
const view = '背景/矩形引导/新手引导界面';
const skills = '背景/shengji/面板/技能';

// A finger (the mouse, as chromium's touch emulation sends pointer events alike) from one point to
// another in small moves.
async function drag(page, from, to, moves = 10) {
  await page.mouse.move(from.x, from.y);
  await page.mouse.down();
  for (let i = 1; i <= moves; i++)
    await page.mouse.move(from.x + ((to.x - from.x) * i) / moves, from.y + ((to.y - from.y) * i) / moves);
  await page.mouse.up();
}

// The web view on a game prepared headless with `requests`, in a phone-size chromium past the start
// panel; `script(page)` plays it, then everything is stopped and removed.
async function withGame(requests, script) {
  const data = fs.mkdtempSync(path.join(os.tmpdir(), 'idle-feel-'));
  await runHeadless(gameBin, data, args, requests);
  const game = await startWebView(gameBin, data, args, { stderr: 'pipe' });
  const phone = await openPhoneBrowser();
  try {
    const page = await phone.context.newPage();
    page.errors = [];
    page.on('pageerror', (e) => page.errors.push(e.message));
    await openGame(page, game.url);
    await closeStartPanel(page);
    await script(page);
    assert.deepEqual(page.errors, []);
  } finally {
    await phone.close();
    await game.stop();
    fs.rmSync(data, { recursive: true, force: true });
  }
}

test('a swipe up the skills does the tutorial step that asks for it', () =>
  withGame([{ op: 'set', field: '新手教程', value: 4 }], async (page) => {
    // The overlay first leads back to the hero; its upgrade panel shows the skills and the strip.
    await byPath(page, `${view}/提示框`).waitFor({ state: 'visible', timeout: 10000 });
    await byPath(page, '背景/zhandou/角色列表/juese0/升级').click();
    const strip = byPath(page, `${view}/滑动条`);
    await strip.waitFor({ state: 'visible', timeout: 5000 });
    const box = await byPath(page, skills).boundingBox();
    const stripBox = await strip.boundingBox();
    assert.ok(stripBox.x >= box.x + box.width - 1, 'the strip lies beside the skills');
    const x = box.x + box.width / 2;

    // A few pixels of wobble is a tap on the skills, which the overlay takes: nothing scrolls.
    await drag(page, { x, y: box.y + box.height * 0.6 }, { x, y: box.y + box.height * 0.6 - 6 }, 2);
    await page.waitForTimeout(300);
    assert.equal(await strip.isVisible(), true, 'still the scrolling step');

    // Swiped up the middle of the skills, well clear of the strip: the tutorial moves to step 5, which
    // hides the second skill's level button.
    await drag(page, { x, y: box.y + box.height * 0.85 }, { x, y: box.y + box.height * 0.15 });
    await byPath(page, `${skills}/技能二/技能升级`).waitFor({ state: 'hidden', timeout: 5000 });
    assert.equal(await strip.isVisible(), false, 'the strip goes with its step');
  }));

// The feedback classes the page puts on any element from now on, as they come and go.
async function watchFeedback(page) {
  await page.evaluate(() => {
    window.__played = [];
    new MutationObserver((records) => {
      for (const r of records)
        for (const c of ['shake', 'pop', 'coin', 'levelup', 'bob'])
          if (r.target.classList?.contains(c)) window.__played.push(c);
    }).observe(document.body, { subtree: true, attributes: true, attributeFilter: ['class'], childList: true });
  });
}
const played = (page) => page.evaluate(() => [...new Set(window.__played)].sort());

const nineHeroes = Array.from({ length: 9 }, (_, i) => ({ ...strikingHero('英雄' + i), 是否上阵: i === 0 }));

test('a swipe up the roster turns its page; a hit answers with a short animation, none in low-power mode', () =>
  withGame([{ op: 'set', field: '新手教程', value: 9 }, { op: 'set', field: '角色', value: nineHeroes }], async (page) => {

    // The roster: a swipe up its rows shows the next page, one down the page before.
    const pageText = byPath(page, '背景/zhandou/角色列表/页码');
    assert.equal(await pageText.textContent(), '1 / 3');
    const rows = await byPath(page, '背景/zhandou/角色列表/juese1').boundingBox();
    const rx = rows.x + rows.width * 0.4;
    await drag(page, { x: rx, y: rows.y + rows.height }, { x: rx, y: rows.y - rows.height * 1.5 });
    await page.waitForFunction((el) => el.textContent === '2 / 3', await pageText.elementHandle());
    await drag(page, { x: rx, y: rows.y - rows.height }, { x: rx, y: rows.y + rows.height * 1.5 });
    await page.waitForFunction((el) => el.textContent === '1 / 3', await pageText.elementHandle());

    await watchFeedback(page);
    await byPath(page, '背景/zhandou/dianji').click();
    // The boss shakes and bobs once, its number pops and the gold it paid pulses the coin.
    await page.waitForFunction(() => ['shake', 'bob', 'pop', 'coin'].every((c) => window.__played.includes(c)));

    // A number whose time is up goes back to the pool and is shown again for a later hit: that hit
    // pops it and shakes the boss as a new number's did.
    const pooled = await page.waitForFunction(
      () => {
        const ids = [...document.querySelectorAll('[data-name="伤害数字池"] > [data-name="伤害数字"]')].map((e) => e.dataset.id);
        return ids.length > 0 && ids;
      },
      null,
      { timeout: 10000 },
    );
    await page.evaluate((ids) => {
      window.__pooledHit = false;
      new MutationObserver((records) => {
        for (const r of records) {
          const shown = r.target.parentElement;
          if (!r.target.classList.contains('pop') || !ids.includes(r.target.dataset.id)) continue;
          if (shown?.dataset.name !== '伤害显示') continue;
          const boss = shown.parentElement.querySelector('[data-name="BOSS图像"] > .w > .im');
          window.__pooledHit ||= boss.classList.contains('shake');
        }
      }).observe(document.body, { subtree: true, attributes: true, attributeFilter: ['class'] });
    }, await pooled.jsonValue());
    // The hero's own hits take pooled numbers too and keep the boss within its shake's pause now and
    // then, so a tap is tried again, each past the pause, until one such hit is seen.
    for (let i = 0; i < 10 && !(await page.evaluate(() => window.__pooledHit)); i++) {
      await page.waitForTimeout(1000); // past the shake's own pause
      await byPath(page, '背景/zhandou/dianji').click();
      await page.waitForTimeout(200);
    }
    await page.waitForFunction(() => window.__pooledHit, null, { timeout: 5000 });

    const card = '背景/设置/面板';
    await byPath(page, '背景/载入设置面板').click();
    await byPath(page, `${card}/低损耗模式选中框行/低损耗模式选中框`).click();
    await byPath(page, `${card}/关闭按钮`).click();
    await page.waitForFunction(() => document.documentElement.classList.contains('calm'));
    // Past the coin's own pause, so that only the mode keeps it still.
    await page.waitForTimeout(1600);
    await page.evaluate(() => (window.__played = []));
    // Taps apart by more than the boss's tap interval, until the gold they pay shows.
    const gold = byPath(page, '背景/zhandou/jinbibiaoqian');
    const before = await gold.textContent();
    for (let i = 0; i < 10 && (await gold.textContent()) === before; i++) {
      await byPath(page, '背景/zhandou/dianji').click();
      await page.waitForTimeout(300);
    }
    assert.notEqual(await gold.textContent(), before, 'the taps paid gold');
    assert.deepEqual(await played(page), []);
  }));
