// Phone-size pictures of the online screens as the browser shows them: the launch scene with its login
// panel, the offline reward after eight hours away, the cloud-save panel, the diamond shop, the ad
// dialog and the video overlay, the gift-code and gift-pack pages.
//
//   node tests/online/screenshots.mjs [BUILD_DIR]     (default build/online)
//
// idle-services runs on free ports for the time and login answers; the pictures go to
// BUILD_DIR/online-screenshots/.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import readline from 'node:readline';
import { fileURLToPath } from 'node:url';

const sourceDir = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const buildDir = path.resolve(process.argv[2] || path.join(sourceDir, 'build', 'online'));
const gameBin = path.join(buildDir, 'app', 'idle-game');
const servicesBin = path.join(buildDir, 'services', 'idle-services');
const outDir = path.join(buildDir, 'online-screenshots');
const PHONE = { width: 390, height: 844 };

// "MM/dd/yyyy HH:mm:ss" in UTC+8, the record's date-time text.
function recordTime(ms) {
  const d = new Date(ms + 8 * 3600 * 1000);
  const p = (n) => String(n).padStart(2, '0');
  return `${p(d.getUTCMonth() + 1)}/${p(d.getUTCDate())}/${d.getUTCFullYear()} ${p(d.getUTCHours())}:${p(
    d.getUTCMinutes(),
  )}:${p(d.getUTCSeconds())}`;
}

async function startServices(dir) {
  const proc = spawn(servicesBin, ['--data-dir', dir, '--set', 'listen.save=127.0.0.1:0', '--set', 'listen.http=127.0.0.1:0'], {
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  let log = '';
  const ports = await new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error('idle-services did not start: ' + log)), 15000);
    const on = (d) => {
      log += d;
      const save = /cloud save: listening on [^ ]+:(\d+)/.exec(log);
      const http = /http: listening on [^ ]+:(\d+)/.exec(log);
      if (save && http) {
        clearTimeout(timer);
        resolve({ save: save[1], http: http[1] });
      }
    };
    proc.stdout.on('data', on);
    proc.stderr.on('data', on);
  });
  return { proc, ports };
}

function pointAt(ports) {
  return [
    '--set', `online.time_url=http://127.0.0.1:${ports.http}/time`,
    '--set', `online.services_url=http://127.0.0.1:${ports.http}`,
    '--set', `online.save_server=127.0.0.1:${ports.save}`,
  ];
}

async function prepare(data, extra, requests) {
  const proc = spawn(gameBin, ['--headless', '--data-dir', data, '--seed', '7', '--scene', 'SampleScene', ...extra], {
    stdio: ['pipe', 'pipe', 'inherit'],
  });
  const lines = readline.createInterface({ input: proc.stdout })[Symbol.asyncIterator]();
  // A player past the first-run tutorial: its overlay would take the taps these pictures need.
  for (const req of [{ op: 'set', field: '新手教程', value: 9 }, ...requests, { op: 'quit' }]) {
    proc.stdin.write(JSON.stringify(req) + '\n');
    const { value } = await lines.next();
    if (!JSON.parse(value).ok) throw new Error(`${JSON.stringify(req)} -> ${value}`);
  }
  await new Promise((r) => proc.once('exit', r));
}

function byPath(page, p) {
  return page.locator(p.split('/').map((n) => `[data-name="${n}"]`).join(' ')).first();
}

async function browse(data, args, script) {
  const proc = spawn(gameBin, ['--data-dir', data, '--listen', '127.0.0.1:0', '--seed', '7', ...args], {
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
  const { chromium } = await import(path.join(sourceDir, 'web/node_modules/playwright-core/index.mjs'));
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'idle-online-profile-'));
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
    await page.goto(url);
    await page.waitForFunction(() => window.__idle && window.__idle.frames > 0, null, { timeout: 15000 });
    const settle = (ms = 700) => page.waitForTimeout(ms);
    await settle();
    await script(page, (name) => page.screenshot({ path: path.join(outDir, name) }), settle);
  } finally {
    await context.close();
    proc.kill('SIGTERM');
    await new Promise((r) => proc.once('exit', r));
    fs.rmSync(profile, { recursive: true, force: true });
  }
}

async function main() {
  for (const bin of [gameBin, servicesBin]) if (!fs.existsSync(bin)) throw new Error(`build it first: ${bin} is missing`);
  fs.mkdirSync(outDir, { recursive: true });
  const servicesDir = fs.mkdtempSync(path.join(os.tmpdir(), 'idle-online-services-'));
  const services = await startServices(servicesDir);
  const online = pointAt(services.ports);
  try {
    const first = fs.mkdtempSync(path.join(os.tmpdir(), 'idle-online-shots-'));
    await browse(first, online, async (page, shot, settle) => {
      await shot('launch-login.png');
      await byPath(page, '载入游戏/login/卡片/登录').click();
      await settle(1000);
      await shot('launch.png');
    });

    const data = fs.mkdtempSync(path.join(os.tmpdir(), 'idle-online-shots-'));
    await prepare(data, online, [
      { op: 'set', field: '凡品聚灵阵等级', value: 12 },
      { op: 'set', field: '灵品聚灵阵等级', value: 5 },
      { op: 'set', field: '钻石', value: 268 },
      { op: 'set', field: '通关最大关卡数', value: 35 },
      // A boss that outlasts the absence, so no stage-clear dialog comes up with the panel.
      { op: 'set', field: 'BOSS最大血量', value: 1e15 },
      { op: 'set', field: 'BOSS当前血量', value: 1e15 },
    ]);
    // Away for eight hours and a quarter by the time the web view starts.
    await prepare(data, online, [{ op: 'set', field: '存档时间', value: recordTime(Date.now() - (8 * 3600 + 900) * 1000) }]);
    await browse(data, [...online, '--scene', 'SampleScene'], async (page, shot, settle) => {
      await settle(1200);
      await shot('offline-reward.png');
      await byPath(page, '背景/离线奖励/面板/关闭按钮').click();
      await byPath(page, '背景/显示云存档').click();
      await settle();
      await shot('cloud-save.png');
      await byPath(page, '背景/cundang/面板/卡片/关闭').click();
      await byPath(page, '背景/显示商城').click();
      await settle();
      await shot('shop.png');
      await byPath(page, '背景/广告/卡片/广告区/播放广告').click();
      await settle();
      await shot('ad-confirm.png');
      await byPath(page, '背景/广告播放器/广告确定界面/对话框/确定观看').click();
      await settle(1500);
      await shot('ad-video.png');
      await settle(4500);
      await shot('shop-after-ad.png');
      await byPath(page, '背景/广告/卡片/关闭按钮').click();
      await byPath(page, '背景/显示礼包码').click();
      await settle();
      await shot('gift-code.png');
      await byPath(page, '背景/CDKudp/卡片/退出').click();
      await byPath(page, '背景/显示礼包').click();
      await settle();
      await byPath(page, '背景/libao/卡片/礼包1/礼包领取1').click();
      await settle();
      await shot('gift-packs.png');
    });
  } finally {
    services.proc.kill('SIGTERM');
    await new Promise((r) => services.proc.once('exit', r));
    fs.rmSync(servicesDir, { recursive: true, force: true });
  }
  console.log(`pictures in ${outDir}`);
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
