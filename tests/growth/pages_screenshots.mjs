// Phone-size pictures of the alchemy, refining and curio pages and of the skill slots' two dialogs as the
// browser shows them: a record with materials, essence, stones and levels, then each page opened from its
// entry button on the main screen.
//
//   node tests/growth/pages_screenshots.mjs [BUILD_DIR]     (default build/growth)
//
// A headless run shapes the record and saves it on quit; the same data directory is then opened in the
// web view and driven from chromium. The pictures go to BUILD_DIR/growth-pages-screenshots/.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import readline from 'node:readline';
import { fileURLToPath } from 'node:url';
import { closeStartPanel, noTimeService } from '../start_panel.mjs';

const sourceDir = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const buildDir = path.resolve(process.argv[2] || path.join(sourceDir, 'build', 'growth'));
const gameBin = path.join(buildDir, 'app', 'idle-game');
const outDir = path.join(buildDir, 'growth-pages-screenshots');
const PHONE = { width: 390, height: 844 };

const card = '背景/zhandou/角色列表/juese0/升级';
const slots = '背景/shengji/面板/技能';

// Runs the headless game over `data` and sends each request in turn; fails on the first refusal.
async function prepare(data, requests) {
  const proc = spawn(gameBin, ['--headless', '--data-dir', data, '--seed', '7', '--clock', '2026-12-18T00:30:07', '--scene', 'SampleScene', ...noTimeService], {
    stdio: ['pipe', 'pipe', 'inherit'],
  });
  const lines = readline.createInterface({ input: proc.stdout })[Symbol.asyncIterator]();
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
  const data = fs.mkdtempSync(path.join(os.tmpdir(), 'idle-pages-shots-'));
  await prepare(data, [
    { op: 'set', field: '通关最大关卡数', value: 110 },  // the menu opens alchemy from 25, curios from 110
    { op: 'set', field: '清源之气', value: 987654 },
    { op: 'set', field: '钻石', value: 88 },
    { op: 'set', field: '炼丹等级', value: 12 },
    { op: 'set', field: '炼丹经验值', value: 640 },
    { op: 'set', field: '中级疾风丹制作材料', value: 7 },
    { op: 'set', field: '中级疾风丹', value: 3 },
    { op: 'set', field: '精魄', value: 2345 },
    { op: 'set', field: '灵魂加成数组', value: [150, 40, 12, 35, 2, 60, 18] },
    { op: 'set', field: '奇物石', value: 42 },
    { op: 'set', field: '奇物', value: [25, 10, 8, 30, 12, 6] },
    { op: 'set', field: '技能丹', value: 15 },
    { op: 'set', field: '技能自选书', value: 2 },
    { op: 'step', n: 2 },
  ]);

  const game = await startWebView(data);
  const { chromium } = await import(path.join(sourceDir, 'web/node_modules/playwright-core/index.mjs'));
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'idle-pages-profile-'));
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

    await settle();
    await shot('main-entries.png');

    await byPath(page, '背景/载入炼丹副本').click();
    await settle();
    await byPath(page, '背景/炼丹/丹方/右边').click();
    await byPath(page, '背景/炼丹/持续炼制').click();
    await page.waitForTimeout(150);  // part of the way through the first brew
    await shot('alchemy.png');
    await byPath(page, '背景/炼丹/关闭页面').click();
    await settle();

    await byPath(page, '背景/载入炼妖面板').click();
    await settle();
    await byPath(page, '背景/LianYao/炼妖0/伤害加成升十级').click();
    await settle();
    await shot('refining.png');
    await byPath(page, '背景/LianYao/退出炼妖').click();
    await settle();

    await byPath(page, '背景/载入奇物界面').click();
    await settle();
    await byPath(page, '背景/QiWu/奇物0/升级').click();
    await settle();
    await shot('curios.png');
    await byPath(page, '背景/QiWu/退出').click();
    await settle();

    await byPath(page, card).click({ position: { x: 3, y: 3 } });  // its texts take taps of their own
    await settle();
    await shot('skill-slots.png');
    // The tip line lies over the top of the second slot: tap the slot's lower edge.
    const slot2 = byPath(page, `${slots}/技能二/更换技能二`);
    const box = await slot2.boundingBox();
    await slot2.click({ position: { x: 20, y: box.height - 3 } });
    await settle();
    await shot('skill-change.png');
    await byPath(page, '背景/shengji/更换技能/面板/选择自选技能').click();
    await settle();
    await byPath(page, '背景/shengji/自选界面/面板/自选下一个技能').click();
    await settle();
    await shot('skill-choice.png');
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
