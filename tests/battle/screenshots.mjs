// Phone-size pictures of the battle screen as the browser shows it: the boss with its read-outs and the
// roster rows, floating damage numbers after a few taps, the damage-per-second panel, the second page of
// rows, and the stage-clear dialog.
//
//   node tests/battle/screenshots.mjs [BUILD_DIR]     (default build/battle)
//
// A headless run sets up a game in the middle of a climb (six heroes, stage 16, gold and vulnerability in
// the large units) and saves it on quit; the same data directory is then opened in the web view and
// driven from chromium. The pictures go to BUILD_DIR/battle-screenshots/.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import readline from 'node:readline';
import { fileURLToPath } from 'node:url';
import { closeStartPanel, noTimeService } from '../start_panel.mjs';

const sourceDir = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const buildDir = path.resolve(process.argv[2] || path.join(sourceDir, 'build', 'battle'));
const gameBin = path.join(buildDir, 'app', 'idle-game');
const outDir = path.join(buildDir, 'battle-screenshots');
const PHONE = { width: 390, height: 844 };
const screen = '背景/zhandou';

function hero(name, attack, interval, growth, onLine, skills) {
  return {
    名字: name, ID: 0, 当前升级: 0, 升级次数: [0, 0, 0, 0, 0, 0, 0], 等级: 12, 攻击力: attack,
    基础攻击速度: 4, 攻击速度: interval, 攻击速度成长: 0.1, 攻击速度经验: 10, 攻击力等级: 10,
    攻击速度等级: 2, 成长值: growth, 技能一: skills[0], 技能二: skills[1], 技能三: skills[2],
    技能一等级: 1, 技能二等级: 1, 技能三等级: 0, 技能一更换次数: 0, 技能二更换次数: 0,
    技能三更换次数: 0, 是否上阵: onLine, 是否锁定: false,
  };
}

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

function byPath(page, p) {
  return page.locator(p.split('/').map((n) => `[data-name="${n}"]`).join(' ')).first();
}

async function main() {
  if (!fs.existsSync(gameBin)) throw new Error(`build idle-game first: ${gameBin} is missing`);
  fs.mkdirSync(outDir, { recursive: true });
  const data = fs.mkdtempSync(path.join(os.tmpdir(), 'idle-battle-shots-'));
  const roster = [
    hero('主角', 2.5e7, 1.2, 3.25, true, [0, 20, -1]),
    hero('青锋', 8.75e6, 2.4, 2.5, true, [3, -1, -1]),
    hero('白夜', 1.2345e6, 3.1, 1.75, true, [28, 2, -1]),
    hero('云逸', 98765, 0.8, 1.2, true, [21, -1, -1]),
    hero('墨离', 4321, 3.9, 1, false, [-1, -1, -1]),
    hero('星河', 250, 4, 1, false, [-1, -1, -1]),
  ];
  await prepare(data, [
    { op: 'set', field: '角色', value: roster },
    { op: 'set', field: '关卡', value: 16 },
    { op: 'set', field: '通关最大关卡数', value: 16 },
    { op: 'set', field: '金币', value: 3.2e21 },
    { op: 'set', field: '钻石', value: 128 },
    { op: 'set', field: 'BOSS易伤', value: 1.5e8 },
    { op: 'set', field: 'BOSS最大血量', value: 65685275391 },
    { op: 'set', field: 'BOSS当前血量', value: 41234567890 },
    { op: 'set', field: 'BOSS图像', value: 'guaiwu/creature_42' },
    { op: 'step', n: 60 },
  ]);

  await browse(data, async (page, shot, settle) => {
    await shot('battle.png');
    for (let i = 0; i < 4; i++) {
      await byPath(page, `${screen}/dianji`).click();
      await page.waitForTimeout(130);
    }
    await shot('battle-taps.png');
    await byPath(page, `${screen}/载入伤害计算面板`).click();
    await settle(1200);
    await shot('battle-damage-panel.png');
    await byPath(page, '背景/shanghaijisuan/关闭面板').click();
    await byPath(page, `${screen}/角色列表/下一页`).click();
    await settle();
    await shot('battle-rows-page2.png');
  });

  // A boss one hit from falling: the first tap clears the stage.
  const data2 = fs.mkdtempSync(path.join(os.tmpdir(), 'idle-battle-shots-'));
  await prepare(data2, [
    { op: 'set', field: '关卡', value: 9 },
    { op: 'set', field: '通关最大关卡数', value: 9 },
    { op: 'set', field: 'BOSS当前血量', value: 1 },
  ]);
  await browse(data2, async (page, shot, settle) => {
    await byPath(page, `${screen}/dianji`).click();
    await settle();
    await shot('battle-stage-clear.png');
  });
  console.log(`pictures in ${outDir}`);
}

// Opens the web view on `data` in a phone-size chromium and runs `script` there.
async function browse(data, script) {
  const game = await startWebView(data);
  const { chromium } = await import(path.join(sourceDir, 'web/node_modules/playwright-core/index.mjs'));
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'idle-battle-profile-'));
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
    const settle = (ms = 600) => page.waitForTimeout(ms);
    await settle();
    await script(page, (name) => page.screenshot({ path: path.join(outDir, name) }), settle);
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
