// The main screen as a screen reader finds it, in the real web view: every button by its name in the
// accessibility tree, each pressed as a screen reader presses (a click with no pointer) and doing what a
// tap does; the tips spoken through the live region; a dismissal undone from the tip line; and with
// motion reduced, no floating numbers and no bobbing boss.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { gameBin, launchChromium, waitForTree } from './harness.mjs';
import { pastTutorial, runHeadless, startWebView, strikingHero } from '../../tests/screens.mjs';
import { closeStartPanel, noTimeService } from '../../tests/start_panel.mjs';

const HEROES = ['甲', '乙', '丙', '丁', '戊'];

// Every button of the main screen, by the name a screen reader says, and what pressing it shows. Menu
// gates are shut at stage 0, so those answer on the tip line; the rest open their pages, which are then
// closed through their own 关闭.
const says = (tip) => ({ says: tip });
const opens = (name) => ({ opens: '背景/' + name });
const MAIN = [
  ['点击BOSS', { number: true }],
  ['伤害统计', opens('shanghaijisuan')],
  ['丹药', opens('danyao')],
  ['炼丹', says('炼丹暂未解锁，通关25关后解锁炼丹功能！')],
  ['炼妖', opens('LianYao')],
  ['奇物', says('奇物暂未解锁，通关110关后解锁奇物！')],
  ['历战', says('历战副本暂未解锁，通关35关后解锁历战副本！')],
  ['梦境', says('梦境副本暂未解锁，通关30关解锁梦境副本！')],
  ['总加成', opens('jiacheng')],
  ['设置', opens('设置')],
  ['礼包码', opens('CDKudp')],
  ['礼包', opens('libao')],
  ['商城', opens('广告')],
  ['云存档', opens('cundang/面板')],
  ['灵气', { tab: true }],
  ['商店', { tab: true }],
  ['角色', { tab: true }],
  ['英雄', says('英雄系统通关第五关后开启')],
  ['装备', says('装备系统通关第十关后开启')],
  ['自动点击', opens('广告播放器/广告确定界面')], // asks first whether to watch the video that buys it
  ['下一页', { page: '2 / 2' }],
  ['上一页', { page: '1 / 2' }],
  ['升级 主角 等级: 10', opens('shengji')],
  ['升级 甲 等级: 10', opens('shengji')],
  ['遣散', opens('chushouyongbing'), 1],
  ['未上阵', { line: '已上阵' }],
];

// The buttons of an ARIA snapshot: name, and whether it is marked disabled.
function buttonsOf(snapshot) {
  const out = [];
  for (const line of snapshot.split('\n')) {
    const m = /button "((?:[^"\\]|\\.)*)"( \[disabled\])?/.exec(line);
    if (m) out.push({ name: m[1].replace(/\\"/g, '"'), disabled: !!m[2] });
  }
  return out;
}

let data;
let game;
let browser;
let page;

before(async () => {
  data = fs.mkdtempSync(path.join(os.tmpdir(), 'idle-access-'));
  // Five heroes behind the main one, off the line: two pages of cards.
  const heroes = [strikingHero('主角'), ...HEROES.map((n) => ({ ...strikingHero(n), 是否上阵: false }))];
  await runHeadless(gameBin, data, ['--seed', '7', '--scene', 'SampleScene', ...noTimeService], [
    pastTutorial,
    { op: 'set', field: '角色', value: heroes },
    { op: 'step', n: 1 },
  ], { stderr: 'ignore' });
  game = await startWebView(gameBin, data, ['--scene', 'SampleScene', ...noTimeService], { stderr: 'ignore' });
  browser = await launchChromium();
  page = await browser.context.newPage();
  page.errors = [];
  page.on('pageerror', (e) => page.errors.push(e.message));
  await page.goto(game.url);
  await waitForTree(page);
  await closeStartPanel(page);
});

after(async () => {
  await browser?.close();
  await game?.stop();
  if (data) fs.rmSync(data, { recursive: true, force: true });
});

// Waits until the live region has said `text`.
const spoken = (text, on = page) =>
  on.waitForFunction((t) => document.getElementById('a11y-live').textContent === t, text, { timeout: 5000 });
const floating = '[data-name="伤害数字"]';
// Floating numbers are pooled: a hit may add one or show a hidden one again, and each is shown only
// for half a second, which on a busy machine can pass between two looks. So the page notes every
// number that is shown from now on, with whether it could be seen at that moment.
const watchNumbers = (on) =>
  on.evaluate((sel) => {
    const shown = (window.__numbersShown = []);
    const note = (e) => {
      if (!(e instanceof Element) || !e.matches(sel) || e.classList.contains('hidden')) return;
      const r = e.getBoundingClientRect();
      shown.push(r.width > 0 && r.height > 0 && getComputedStyle(e).visibility !== 'hidden');
    };
    window.__numbersWatch?.disconnect();
    window.__numbersWatch = new MutationObserver((records) => {
      for (const m of records) {
        if (m.type === 'attributes') note(m.target);
        else m.addedNodes.forEach(note);
      }
    });
    window.__numbersWatch.observe(document.getElementById('canvas'), {
      subtree: true,
      childList: true,
      attributes: true,
      attributeFilter: ['class'],
    });
  }, floating);
// Waits until a number has been shown since watchNumbers; true when one of them could be seen.
const numberShown = async (on) => {
  await on.waitForFunction(() => window.__numbersShown.length > 0, null, { timeout: 5000 });
  return on.evaluate(() => window.__numbersShown.some(Boolean));
};
// A button's name starts with its caption; a badge may follow (a gate's stage: "炼丹 25关").
const escaped = (text) => text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
const named = (name) => new RegExp(`^${escaped(name)}( |$)`);
const button = (name, nth = 0) => page.getByRole('button', { name: named(name) }).nth(nth);
// As a screen reader presses: a click event on the element, with no pointer going down first.
const press = (name, nth = 0) => button(name, nth).dispatchEvent('click');
// A page of the main background by its path below it; shown while it is not marked hidden (some are
// boxes of no size).
const shownPanel = (p) =>
  page.locator(['#canvas > .n', ...p.split('/').map((n) => `[data-name="${n}"]`)].join(' > ') + ':not(.hidden)');

async function pressAndSee(name, effect, nth = 0) {
  const pressedBefore = await button(name, nth).getAttribute('aria-pressed');
  if (effect.number) await watchNumbers(page);
  await press(name, nth);
  if (effect.says) {
    await spoken(effect.says);
  } else if (effect.opens) {
    const panel = shownPanel(effect.opens);
    await panel.waitFor({ state: 'attached', timeout: 5000 });
    // Closed again through the accessibility tree, by the page's own close button.
    const close = panel.getByRole('button', { name: /^(关闭|取消)/ }).first();
    await close.dispatchEvent('click');
    await panel.waitFor({ state: 'detached', timeout: 5000 });
  } else if (effect.tab) {
    await page.waitForFunction(
      (n) =>
        [...document.querySelectorAll('[role=button]')].some(
          (e) => e.getAttribute('aria-label').split(' ')[0] === n && e.getAttribute('aria-pressed') === 'true',
        ),
      name,
      { timeout: 5000 },
    );
    assert.notEqual(pressedBefore, 'true', `${name} was already the tab shown`);
  } else if (effect.number) {
    assert.ok(await numberShown(page), 'a floating number shows');
  } else if (effect.page) {
    await page.getByText(effect.page, { exact: true }).waitFor({ timeout: 5000 });
  } else if (effect.line) {
    await button(effect.line).first().waitFor({ timeout: 5000 });
  }
}

describe('the main screen read aloud', () => {
  test('every button is found by its name and pressing it does what a tap does', async () => {
    const found = buttonsOf(await page.locator('#canvas').ariaSnapshot());
    const names = found.map((b) => b.name);
    for (const [name] of MAIN)
      assert.ok(names.some((n) => named(name).test(n)), `no button "${name}" in ${names.join(', ')}`);
    // The main hero can neither leave the line nor be dismissed: both are there, and marked so.
    assert.deepEqual(
      found.filter((b) => b.disabled).map((b) => b.name),
      ['已上阵', '遣散'],
    );
    for (const b of found) {
      if (b.disabled || MAIN.some(([n]) => named(n).test(b.name)) || /^升级 /.test(b.name)) continue;
      assert.fail(`button "${b.name}" has no case here`);
    }
    for (const [name, effect, nth] of MAIN) {
      try {
        await pressAndSee(name, effect, nth);
      } catch (e) {
        const said = await page.locator('#a11y-live').textContent();
        throw new Error(`pressing "${name}" (last tip "${said}"): ${e.message}`);
      }
    }
    assert.deepEqual(page.errors, []);
  });

  test('the keyboard reaches a button and presses it', async () => {
    await button('奇物').focus();
    await page.keyboard.press('Enter');
    await spoken('奇物暂未解锁，通关110关后解锁奇物！');
  });

  test('a dismissal is undone from the tip line', async () => {
    await shownPanel('chushouyongbing').waitFor({ state: 'detached' });
    await press('遣散', 1);
    await press('确定遣散');
    await spoken('出售成功');
    await button('升级 甲 等级: 10').waitFor({ state: 'detached', timeout: 5000 });
    await press('撤销');
    await spoken('撤销成功');
    await button('升级 甲 等级: 10').waitFor({ timeout: 5000 });
    assert.equal(await button('撤销').count(), 0, 'one undo only');
  });

  test('with motion reduced there are no floating numbers and nothing moves by itself', async () => {
    const calm = await browser.context.newPage();
    try {
      await calm.emulateMedia({ reducedMotion: 'reduce' });
      await calm.goto(game.url);
      await waitForTree(calm);
      await watchNumbers(calm);
      await calm.getByRole('button', { name: '点击BOSS', exact: true }).dispatchEvent('click');
      assert.equal(await numberShown(calm), false, 'a floating number could be seen');
      // The hit's shake and the boss's bobbing included: nothing on the canvas moves by itself.
      const moving = await calm.evaluate(() =>
        [...document.querySelectorAll('#canvas *')]
          .filter((e) => getComputedStyle(e).animationName !== 'none')
          .map((e) => e.closest('.n')?.dataset.name),
      );
      assert.deepEqual(moving, []);
      assert.ok(await calm.locator('.n.anim').count(), 'the hit boss carries the animation flag');
    } finally {
      await calm.close();
    }
  });
});
