// The phone build's figures in one run: the simulation speed of the WebAssembly module under node
// against the native build (the same main scene, seed, clock and battle), the compressed download of a
// first visit, and the time to the first frame in chromium with a cold cache on loopback.
//   node bench/phone.mjs [BUILD-DIR] [WASM-DIR]      (defaults build/release, build/wasm)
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

async function firstFrameMs(folder) {
  const { launchChromium } = await import(path.join(root, 'web/tests/harness.mjs'));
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
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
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

const native = await nativeStepsPerSecond();
const wasm = await wasmStepsPerSecond();
const bytes = firstVisitBytes(path.join(wasmDir, 'phone'));
const frame = await firstFrameMs(path.join(wasmDir, 'phone'));
const rows = [
  ['WebAssembly simulation against native', `${(wasm / native).toFixed(2)}× (${Math.round(wasm)} vs ${Math.round(native)} steps/s)`, '≥ 0.5×', wasm / native >= 0.5],
  ['first visit, compressed', `${(bytes / 1048576).toFixed(2)} MiB`, '≤ 3 MB', bytes <= 3e6],
  ['first frame, cold cache, loopback', `${frame} ms`, '≤ 1.5 s', frame <= 1500],
];
for (const [what, value, goal, ok] of rows) console.log(`${what.padEnd(40)} ${value.padEnd(36)} ${goal.padEnd(8)} ${ok ? 'ok' : 'short'}`);
