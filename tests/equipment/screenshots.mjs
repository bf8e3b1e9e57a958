// Phone-size pictures of the equipment screen as the browser shows it: the chest page, the bag, an item's
// detail with the comparison against the equipped one, the equipped item's own detail (enhanced, with a
// skill line), and the item-obtained popup.
//
//   node tests/equipment/screenshots.mjs [BUILD_DIR]     (default build/equipment)
//
// A headless run prepares a bag (chests bought through the screen, one weapon equipped and enhanced) and
// saves it on quit; the same data directory is then opened in the web view and driven from chromium.
// The pictures go to BUILD_DIR/equipment-screenshots/.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import readline from 'node:readline';
import { fileURLToPath } from 'node:url';
import { closeStartPanel, closeStartPanelHeadless, noTimeService } from '../start_panel.mjs';

const sourceDir = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const buildDir = path.resolve(process.argv[2] || path.join(sourceDir, 'build', 'equipment'));
const gameBin = path.join(buildDir, 'app', 'idle-game');
const outDir = path.join(buildDir, 'equipment-screenshots');
const PHONE = { width: 390, height: 844 };

const screen = '背景/zhuangbei';
const chest = (t) => `${screen}/宝箱阴影/装备获取界面/宝箱${t}/选择得宝箱${t}`;
const cell = (i) => `${screen}/装备阴影/格子/内容/zhuangbei${i}`;
const popup = '背景/zhuangbeixianshi/点击任意出';
const detail = '背景/zhuangbeishuxingxianshi/面板';

// Runs the headless game over `data` and sends each request in turn; fails on the first refusal.
async function prepare(data, requests) {
  const proc = spawn(gameBin, ['--headless', '--data-dir', data, '--seed', '7', '--clock', '2026-12-18T00:30:07', '--scene', 'SampleScene', ...noTimeService], {
    stdio: ['pipe', 'pipe', 'inherit'],
  });
  const lines = readline.createInterface({ input: proc.stdout })[Symbol.asyncIterator]();
  await closeStartPanelHeadless(proc, lines);  // it would take the clicks below
  // A player past the first-run tutorial: its overlay would take the taps these pictures need.
  for (const req of [{ op: 'set', field: '新手教程', value: 9 }, ...requests, { op: 'quit' }]) {
    proc.stdin.write(JSON.stringify(req) + '\n');
    const { value } = await lines.next();
    const reply = JSON.parse(value);
    if (!reply.ok) throw new Error(`${JSON.stringify(req)} -> ${value}`);
  }
  await new Promise((r) => proc.once('exit', r));
}

async function startWebView(data) {
  const proc = spawn(gameBin, ['--data-dir', data, '--listen', '127.0.0.1:0', '--seed', '7', '--scene', 'SampleScene', ...noTimeService], {
    stdio: ['ignore', 'pipe', 'inherit'],
  });
  const url = await new Promise((resolve, reject) => {
    let out = '';
    const timer = setTimeout(() => reject(new Error('no address printed: ' + out)), 20000);
    proc.stdout.on('data', (d) => {
      out += d;
      const m = /(http:\/\/127\.0\.0\.1:\d+\/\?t=[0-9a-f]+)/.exec(out);
      if (m) {
        clearTimeout(timer);
        resolve(m[1]);
      }
    });
  });
  return { proc, url };
}

// The element of a node path, found by the node names from the root down.
function byPath(page, p) {
  return page.locator(p.split('/').map((n) => `[data-name="${n}"]`).join(' ')).first();
}

async function main() {
  if (!fs.existsSync(gameBin)) throw new Error(`build idle-game first: ${gameBin} is missing`);
  fs.mkdirSync(outDir, { recursive: true });
  const data = fs.mkdtempSync(path.join(os.tmpdir(), 'idle-equip-shots-'));
  const steps = [
    { op: 'set', field: '魂晶', value: 300000 },
    { op: 'set', field: '通关最大关卡数', value: 40 },
    { op: 'set', field: '宝箱等级', value: 40 },
    { op: 'set', field: '装备强化石', value: 20 },
    { op: 'set', field: '装备点化石', value: 6 },
    { op: 'step', n: 2 },
    { op: 'toggle', path: '背景/底部按钮/装备按钮', on: true },
    { op: 'step', n: 1 },
  ];
  for (let i = 0; i < 24; i++) {
    steps.push({ op: 'click', path: chest(i % 4) }, { op: 'step', n: 1 });
    steps.push({ op: 'click', path: popup }, { op: 'step', n: 1 });
  }
  steps.push({ op: 'toggle', path: `${screen}/标签/武器是否选中`, on: true }, { op: 'step', n: 1 });
  steps.push({ op: 'click', path: `${cell(0)}/装备按钮` }, { op: 'step', n: 1 });
  steps.push({ op: 'click', path: `${cell(0)}/查看装备属性` }, { op: 'step', n: 1 });
  for (let i = 0; i < 3; i++) steps.push({ op: 'click', path: `${detail}/强化装备` }, { op: 'step', n: 1 });
  steps.push({ op: 'click', path: `${detail}/点化装备` }, { op: 'step', n: 1 });
  steps.push({ op: 'click', path: `${detail}/隐藏` }, { op: 'step', n: 1 });
  await prepare(data, steps);

  const game = await startWebView(data);
  const { chromium } = await import(path.join(sourceDir, 'web/node_modules/playwright-core/index.mjs'));
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'idle-equip-profile-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: process.env.IDLE_CHROMIUM || '/usr/bin/chromium',
    headless: true,
    chromiumSandbox: process.getuid?.() !== 0,
    args: ['--disable-gpu', '--no-first-run', '--disable-background-networking'],
    viewport: PHONE,
    deviceScaleFactor: 3,
  });
  try {
    const page = await context.newPage();
    await page.goto(game.url);
    await page.waitForFunction(() => window.__idle && window.__idle.frames > 0, null, { timeout: 15000 });
    await closeStartPanel(page);
    const settle = () => page.waitForTimeout(400);
    const shot = (name) => page.screenshot({ path: path.join(outDir, name) });

    await byPath(page, '背景/底部按钮/装备按钮').click();
    await settle();
    await shot('equipment-chests.png');
    await byPath(page, `${screen}/标签/武器是否选中`).click();
    await settle();
    await shot('equipment-bag.png');
    await byPath(page, `${cell(1)}/查看装备属性`).click();
    await settle();
    await shot('equipment-detail-comparison.png');
    await byPath(page, `${detail}/隐藏`).click();
    await byPath(page, `${cell(0)}/查看装备属性`).click();
    await settle();
    await shot('equipment-detail-equipped.png');
    await byPath(page, `${detail}/隐藏`).click();
    await byPath(page, `${screen}/标签/宝箱是否选中`).click();
    await settle();
    await byPath(page, chest(3)).click();
    await settle();
    await shot('equipment-obtained.png');
    console.log(`pictures in ${outDir}`);
  } finally {
    await context.close();
    game.proc.kill('SIGTERM');
    await new Promise((r) => game.proc.once('exit', r));
    fs.rmSync(profile, { recursive: true, force: true });
    fs.rmSync(data, { recursive: true, force: true });
  }
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
