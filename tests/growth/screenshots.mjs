// Phone-size pictures of the upgrade panel as the browser shows it: opened from the main hero's card on
// the battle screen, with gold for a few levels and the attack currency switched to a chaos-qi grade.
//
//   node tests/growth/screenshots.mjs [BUILD_DIR]     (default build/skills)
//
// A headless run shapes the record and saves it on quit; the same data directory is then opened in the
// web view and driven from chromium. The pictures go to BUILD_DIR/growth-screenshots/.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import readline from 'node:readline';
import { fileURLToPath } from 'node:url';
import { closeStartPanel, closeStartPanelHeadless, noTimeService } from '../start_panel.mjs';

const sourceDir = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const buildDir = path.resolve(process.argv[2] || path.join(sourceDir, 'build', 'skills'));
const gameBin = path.join(buildDir, 'app', 'idle-game');
const outDir = path.join(buildDir, 'growth-screenshots');
const PHONE = { width: 390, height: 844 };

const card = '背景/zhandou/角色列表/juese0/升级';
const panel = '背景/shengji/面板';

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
  const data = fs.mkdtempSync(path.join(os.tmpdir(), 'idle-growth-shots-'));
  await prepare(data, [
    { op: 'set', field: '金币', value: 123456789 },
    { op: 'set', field: '凡品混沌之气', value: 5000 },
    { op: 'set', field: '疾风丹', value: 3 },
    { op: 'set', field: '灵魂加成数组', value: [0, 0, 0, 0, 2, 0, 0] },
    { op: 'step', n: 2 },
    { op: 'click', path: card },
    { op: 'step', n: 1 },
    { op: 'click', path: `${panel}/攻击力升级/攻击力升级按钮` },
    { op: 'step', n: 1 },
    { op: 'click', path: `${panel}/dianji` },
    { op: 'step', n: 1 },
  ]);

  const game = await startWebView(data);
  const { chromium } = await import(path.join(sourceDir, 'web/node_modules/playwright-core/index.mjs'));
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'idle-growth-profile-'));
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
    await shot('battle.png');
    await byPath(page, card).click({ position: { x: 3, y: 3 } });  // its texts take taps of their own
    await settle();
    await shot('upgrade-gold.png');
    await byPath(page, `${panel}/攻击力升级/右边`).click();
    await settle();
    await shot('upgrade-chaos-qi.png');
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
