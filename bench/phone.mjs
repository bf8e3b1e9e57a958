// The phone build's figures in one run: the simulation speed of the WebAssembly module under node
// against the native build (the same main scene, seed, clock and battle), the compressed download of a
// first visit, the time to the first frame in chromium with a cold cache on loopback, and the tab's CPU
// with the battle on screen, normally and in low-power mode.
//   node bench/phone.mjs [BUILD-DIR] [WASM-DIR]      (defaults build/release, build/wasm)
// IDLE_BENCH_TAB_SECONDS sets how long each tab measurement lasts (20 s). One JSON line, then a table.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import { createRequire } from 'node:module';
import os from 'node:os';
import path from 'node:path';
import readline from 'node:readline';
import { fileURLToPath } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const buildDir = path.resolve(process.argv[2] || path.join(root, 'build/release'));
const wasmDir = path.resolve(process.argv[3] || path.join(root, 'build/wasm'));
const STEPS = 30000; // ten simulated minutes of battle
// The module starts in node's baseline compiler and moves to the optimising one while it runs; a phone
// plays for hours, so both builds first play as long again before the measured run.
const WARMUP = 30000;
const lines = [
  { op: 'step', n: 1 },
  { op: 'set', field: '新手教程', value: 9 },
  { op: 'step', n: 100 },
].map((r) => JSON.stringify(r));
const run = { op: 'step', n: STEPS };
const warmup = { op: 'step', n: WARMUP };
// The best of a few runs: a shared machine only ever slows a run down.
const ROUNDS = 5;

// The CPU time a thread has run, in nanoseconds (the scheduler's own count), so that other work on a
// shared machine does not enter the figure; wall time where there is no /proc.
function threadClock(stat) {
  try {
    return BigInt(fs.readFileSync(stat, 'utf8').split(' ')[0]);
  } catch {
    return process.hrtime.bigint();
  }
}

async function nativeStepsPerSecond() {
  // In memory, as the module's files are: the figure is the simulation's, not the disk's.
  const dir = fs.mkdtempSync(path.join(fs.existsSync('/dev/shm') ? '/dev/shm' : os.tmpdir(), 'idle-bench-phone-'));
  const p = spawn(path.join(buildDir, 'tests/phone_native_driver'), ['1', '2026-12-18T00:30:07', dir], {
    stdio: ['pipe', 'pipe', 'ignore'],
  });
  const waiting = [];
  readline.createInterface({ input: p.stdout }).on('line', (l) => waiting.shift()?.(l));
  const send = (l) => new Promise((r) => (waiting.push(r), p.stdin.write(l + '\n')));
  for (const l of [...lines, JSON.stringify(warmup)]) await send(l);
  const clock = () => threadClock(`/proc/${p.pid}/schedstat`);
  let best = 0;
  for (let i = 0; i < ROUNDS; i++) {
    const t0 = clock();
    await send(JSON.stringify(run));
    best = Math.max(best, STEPS / (Number(clock() - t0) / 1e9));
  }
  p.kill();
  fs.rmSync(dir, { recursive: true, force: true });
  return best;
}

async function wasmStepsPerSecond() {
  const { loadGame } = await import(path.join(root, 'web/js/phone/game_module.js'));
  const create = createRequire(import.meta.url)(path.join(wasmDir, 'app/idle-game.js'));
  const game = await loadGame(create, {
    files: new Map(),
    wasmBinary: fs.readFileSync(path.join(wasmDir, 'app/idle-game.wasm')),
    print: () => {},
    printErr: () => {},
  });
  game.start({ seed: 1, clock: '2026-12-18T00:30:07', scene: 'SampleScene', services: 'repeatable' });
  for (const l of [...lines, JSON.stringify(warmup)]) game.driver(l);
  const clock = () => threadClock('/proc/thread-self/schedstat');
  let best = 0;
  for (let i = 0; i < ROUNDS; i++) {
    const t0 = clock();
    game.driver(JSON.stringify(run));
    best = Math.max(best, STEPS / (Number(clock() - t0) / 1e9));
  }
  return best;
}

// What a first visit fetches: every file of the folder (the service worker takes them all), each as
// its gzip copy where there is one.
function firstVisitBytes(folder) {
  let total = 0;
  const walk = (d) => {
    for (const e of fs.readdirSync(d, { withFileTypes: true })) {
      const p = path.join(d, e.name);
      if (e.isDirectory()) walk(p);
      else if (!e.name.endsWith('.gz')) total += fs.statSync(fs.existsSync(p + '.gz') ? p + '.gz' : p).size;
    }
  };
  walk(folder);
  return total;
}

function serveFolder(folder) {
  const types = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.wasm': 'application/wasm',
    '.json': 'application/json', '.svg': 'image/svg+xml', '.webmanifest': 'application/manifest+json' };
  const server = http.createServer((req, res) => {
    let p = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    if (p === '/') p = '/index.html';
    const f = path.join(folder, p);
    if (!f.startsWith(folder + '/') || !fs.existsSync(f) || !fs.statSync(f).isFile()) return res.writeHead(404).end();
    const gz = fs.existsSync(f + '.gz') && /gzip/.test(req.headers['accept-encoding'] || '');
    res.writeHead(200, { 'content-type': types[path.extname(f)] || 'application/octet-stream',
      ...(gz ? { 'content-encoding': 'gzip' } : {}) });
    res.end(fs.readFileSync(gz ? f + '.gz' : f));
  });
  return new Promise((r) => server.listen(0, '127.0.0.1', () => r(server)));
}

async function firstFrameMs(folder) {
  const { launchChromium } = await import(path.join(root, 'web/tests/harness.mjs'));
  const server = await serveFolder(folder);
  const browser = await launchChromium();
  try {
    const page = await browser.context.newPage();
    const t0 = Date.now();
    await page.goto(`http://127.0.0.1:${server.address().port}/`);
    await page.waitForFunction(() => window.__idle && window.__idle.frames > 0, null, { timeout: 30000 });
    return Date.now() - t0;
  } finally {
    await browser.close();
    server.close();
  }
}

// ---- the tab's CPU with the battle on screen ---------------------------------------------------------

// A player past the tutorial with eight heroes striking every half second at a boss that outlasts the
// measurement, written by the native game (the save's bytes are the same in both builds).
async function battleFiles(lowPower) {
  const { runHeadless, strikingHero } = await import(path.join(root, 'tests/screens.mjs'));
  const data = fs.mkdtempSync(path.join(os.tmpdir(), 'idle-bench-tab-'));
  try {
    await runHeadless(path.join(buildDir, 'app/idle-game'), data, ['--seed', '7', '--scene', 'SampleScene'], [
      { op: 'step', n: 1 },
      { op: 'set', field: '新手教程', value: 9 },
      { op: 'set', field: '角色', value: ['主角', '甲', '乙', '丙', '丁', '戊', '己', '庚'].map(strikingHero) },
      { op: 'set', field: '低损耗模式', value: lowPower },
      { op: 'set', field: 'BOSS最大血量', value: 2e9 },
      { op: 'set', field: 'BOSS当前血量', value: 2e9 },
      { op: 'step', n: 2 },
    ], { stderr: 'ignore' });
    const files = {};
    for (const e of fs.readdirSync(data, { withFileTypes: true }))
      if (e.isFile()) files[e.name] = Array.from(fs.readFileSync(path.join(data, e.name)));
    // Logged in before, so the launch scene goes straight on to the game.
    const settings = files['settings.json'] ? JSON.parse(Buffer.from(files['settings.json']).toString()) : {};
    files['settings.json'] = Array.from(Buffer.from(JSON.stringify({ ...settings, 是否登录: 1 })));
    return files;
  } finally {
    fs.rmSync(data, { recursive: true, force: true });
  }
}

// Chromium's processes but the browser's own (renderers, GPU, utilities): all the work the tab causes.
// Headless chromium draws without a GPU, so this is more than a phone spends; the page's own share
// (the renderers) is given beside it.
function tabProcesses(browserPid) {
  const children = new Map();
  for (const d of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(d)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${d}/stat`, 'utf8');
      const ppid = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      if (!children.has(ppid)) children.set(ppid, []);
      children.get(ppid).push(Number(d));
    } catch {}
  }
  const out = [];
  const walk = (pid) => (children.get(pid) || []).forEach((c) => (out.push(c), walk(c)));
  walk(browserPid);
  return out;
}

// The CPU seconds of the threads that play sound: the renderers' audio output and the audio service.
// The music plays on in low-power mode, and a browser's audio output costs what it costs whatever
// the page draws, so its share is given apart.
function soundSeconds(pids) {
  let ticks = 0;
  for (const pid of pids) {
    let cmd = '';
    try {
      cmd = fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8');
    } catch {
      continue;
    }
    const service = cmd.includes('--utility-sub-type=audio.');
    let tasks = [];
    try {
      tasks = fs.readdirSync(`/proc/${pid}/task`);
    } catch {}
    for (const t of tasks) {
      try {
        const stat = fs.readFileSync(`/proc/${pid}/task/${t}/stat`, 'utf8');
        const name = stat.slice(stat.indexOf('(') + 1, stat.lastIndexOf(')'));
        if (!service && !/^Audio/.test(name)) continue;
        const f = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
        ticks += Number(f[11]) + Number(f[12]);
      } catch {}
    }
  }
  return ticks / 100;
}

function cpuSeconds(pids) {
  let ticks = 0;
  for (const pid of pids) {
    try {
      const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
      const f = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      ticks += Number(f[11]) + Number(f[12]);
    } catch {}
  }
  return ticks / 100;
}

function chromiumPid(profilePrefix) {
  for (const d of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(d)) continue;
    try {
      const cmd = fs.readFileSync(`/proc/${d}/cmdline`, 'utf8');
      if (cmd.includes(profilePrefix) && !cmd.includes('--type=')) return Number(d);
    } catch {}
  }
  return 0;
}

async function tabCpuPercent(folder, lowPower, seconds) {
  const { launchChromium } = await import(path.join(root, 'web/tests/harness.mjs'));
  const files = await battleFiles(lowPower);
  const server = await serveFolder(folder);
  const prefix = `idle-bench-tab-${process.pid}-`;
  // A phone's browser: touch and no mouse pointer resting over the page (a pointer makes the browser
  // look under it again after every layout, which no phone does).
  const browser = await launchChromium({ profilePrefix: prefix, deviceScaleFactor: 1, touch: true });
  try {
    const url = `http://127.0.0.1:${server.address().port}/`;
    const page = await browser.context.newPage();
    await page.goto(url);
    await page.waitForFunction(() => window.__idle && window.__idle.frames > 0, null, { timeout: 30000 });
    // The prepared files into the page's table, read again by a reload.
    await page.goto(`${url}sw.js`);
    await page.evaluate(
      (put) =>
        new Promise((resolve, reject) => {
          const open = indexedDB.open('idle-game', 1);
          open.onsuccess = () => {
            const tx = open.result.transaction('files', 'readwrite');
            for (const [name, bytes] of Object.entries(put)) tx.objectStore('files').put(new Uint8Array(bytes), name);
            tx.oncomplete = () => (open.result.close(), resolve());
            tx.onerror = () => reject(tx.error);
          };
        }),
      files,
    );
    await page.goto(url);
    await page.waitForFunction(() => window.__idle && window.__idle.frames > 0, null, { timeout: 30000 });
    await page.locator('[data-name="载入游戏主页面"]').first().tap({ timeout: 15000 });
    await page.locator('[data-name="背景"] [data-name="zhandou"]').first().waitFor({ state: 'visible', timeout: 20000 });
    await page.waitForTimeout(1500); // the time query fails and the start-up panel shows
    await page.evaluate(() => {
      const n = window.__idle.model.find('背景/离线奖励/面板/关闭按钮');
      if (n) window.__idle.conn.send({ t: 'click', id: n.id });
    });
    await page.waitForTimeout(2000);
    const pids = tabProcesses(chromiumPid(prefix));
    const renderers = pids.filter((p) => {
      try {
        return fs.readFileSync(`/proc/${p}/cmdline`, 'utf8').includes('--type=renderer');
      } catch {
        return false;
      }
    });
    const c0 = cpuSeconds(pids);
    const r0 = cpuSeconds(renderers);
    const s0 = soundSeconds(pids);
    const w0 = performance.now();
    await page.waitForTimeout(seconds * 1000);
    const secs = (performance.now() - w0) / 1000;
    return {
      all: ((cpuSeconds(pids) - c0) / secs) * 100,
      renderer: ((cpuSeconds(renderers) - r0) / secs) * 100,
      sound: ((soundSeconds(pids) - s0) / secs) * 100,
    };
  } finally {
    await browser.close();
    server.close();
  }
}

const native = await nativeStepsPerSecond();
const wasm = await wasmStepsPerSecond();
const bytes = firstVisitBytes(path.join(wasmDir, 'phone'));
const frame = await firstFrameMs(path.join(wasmDir, 'phone'));
const TAB_SECONDS = Number(process.env.IDLE_BENCH_TAB_SECONDS || 20);
const tabNormal = await tabCpuPercent(path.join(wasmDir, 'phone'), false, TAB_SECONDS);
const tabLow = await tabCpuPercent(path.join(wasmDir, 'phone'), true, TAB_SECONDS);
console.log(JSON.stringify({ wasmStepsPerSecond: wasm, nativeStepsPerSecond: native, firstVisitBytes: bytes,
  firstFrameMs: frame, tabCpuPercent: tabNormal.all, tabPagePercent: tabNormal.renderer,
  tabCpuLowPowerPercent: tabLow.all, tabPageLowPowerPercent: tabLow.renderer, tabSoundPercent: tabNormal.sound,
  tabSoundLowPowerPercent: tabLow.sound }));
const rows = [
  ['WebAssembly simulation against native', `${(wasm / native).toFixed(2)}× (${Math.round(wasm)} vs ${Math.round(native)} steps/s)`, '≥ 0.5×', wasm / native >= 0.5],
  ['first visit, compressed', `${(bytes / 1048576).toFixed(2)} MiB`, '≤ 3 MB', bytes <= 3e6],
  ['first frame, cold cache, loopback', `${frame} ms`, '≤ 1.5 s', frame <= 1500],
  ['tab CPU, battle on screen', `${tabNormal.all.toFixed(2)} % of a core (page ${tabNormal.renderer.toFixed(2)} %, sound ${tabNormal.sound.toFixed(2)} %)`, '< 3 %', tabNormal.all < 3],
  ['tab CPU, battle on screen, low power', `${tabLow.all.toFixed(2)} % of a core (page ${tabLow.renderer.toFixed(2)} %, sound ${tabLow.sound.toFixed(2)} %)`, '< 1 %', tabLow.all < 1],
];
for (const [what, value, goal, ok] of rows) console.log(`${what.padEnd(40)} ${value.padEnd(52)} ${goal.padEnd(8)} ${ok ? 'ok' : 'short'}`);
