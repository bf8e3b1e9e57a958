// Starts the built game and Debian's chromium for the browser tests and the measuring script, and holds
// what the phone-size screenshot scripts (tests/screens.mjs) start them with as well.
// Only loopback addresses are used; every profile and data directory is fresh and removed after.
import { execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
export const sourceDir = path.resolve(here, '../..');
export const buildDir = process.env.IDLE_BUILD_DIR || path.join(sourceDir, 'build', 'release');
export const gameBin = process.env.IDLE_GAME_BIN || path.join(buildDir, 'app', 'idle-game');
export const chromiumBin = process.env.IDLE_CHROMIUM || '/usr/bin/chromium';
export const phoneViewport = { width: 390, height: 844 };

// Playwright comes from web/node_modules (npm ci in web/).
export async function loadPlaywright() {
  try {
    return (await import('playwright-core')).chromium;
  } catch (e) {
    throw new Error('playwright-core is not installed: run `npm ci` in web/ (./dev test does): ' + e.message);
  }
}

export function shotDir() {
  const dir = path.join(buildDir, 'web-screenshots');
  fs.mkdirSync(dir, { recursive: true });
  return dir;
}

// SIGTERM, which the game and the services take as a clean stop (the game saves), then the exit.
// `killAfterMs` ends with SIGKILL a process that has not gone by then; 0 waits as long as it takes, for
// a data directory that is used again, whose save must not be cut short.
export async function stopProcess(proc, exited, { killAfterMs = 0 } = {}) {
  if (proc.exitCode === null && proc.signalCode === null) proc.kill('SIGTERM');
  const timer = killAfterMs > 0 ? setTimeout(() => proc.kill('SIGKILL'), killAfterMs) : undefined;
  await exited;
  clearTimeout(timer);
}

// Runs `bin` with `args` and keeps what it prints. `ready(text)` is asked after each piece of output
// with all of it so far and returns a value once the process is ready (`awaiting` names what shows it,
// for the messages); that value resolves the promise. If the process cannot start, ends first, or
// is not ready in `timeoutMs`, the promise rejects at once with what it printed and the process is
// stopped. With `echo` its stderr also goes to ours; `cwd` is the folder it starts in. Resolves with { proc, value, log, stop }: `log()`
// is its stderr so far, `stop()` is `stopProcess` with `killAfterMs`.
export async function startProcess(
  name,
  bin,
  args,
  ready,
  { awaiting = 'ready line', timeoutMs = 20000, echo = false, killAfterMs = 0, cwd } = {},
) {
  const proc = spawn(bin, args, { stdio: ['ignore', 'pipe', 'pipe'], cwd });
  // Whole characters: the game's messages are Chinese, and a chunk may end inside one.
  proc.stdout.setEncoding('utf8');
  proc.stderr.setEncoding('utf8');
  // A binary that cannot be run gives 'error' and never 'exit'; a failed kill gives 'error' as well, so
  // the listener stays for the process's whole life.
  const exited = new Promise((r) => {
    proc.once('exit', r);
    proc.on('error', r);
  });
  let all = '';
  let err = '';
  let waiting = true;
  const value = new Promise((resolve, reject) => {
    const fail = (why) => {
      if (!waiting) return;
      waiting = false;
      clearTimeout(timer);
      reject(new Error(all ? `${name} ${why}:\n${all}` : `${name} ${why} (and printed nothing)`));
    };
    const timer = setTimeout(() => fail(`printed no ${awaiting} in ${timeoutMs / 1000} s`), timeoutMs);
    const read = (d) => {
      if (!waiting) return;
      all += d;
      const v = ready(all);
      if (v !== undefined && v !== null) {
        waiting = false;
        clearTimeout(timer);
        all = '';
        resolve(v);
      }
    };
    // stdout is read to its end even once ready, so the process never blocks on a full pipe.
    proc.stdout.on('data', read);
    proc.stderr.on('data', (d) => {
      err += d;
      if (echo) process.stderr.write(d);
      read(d);
    });
    proc.on('error', (e) => fail(`could not be started: ${e.message}`));
    // 'close' comes after the last output, so the message has all of it.
    proc.once('close', (code, signal) => fail(`exited with ${signal ?? code}, no ${awaiting} printed`));
  });
  try {
    return {
      proc,
      value: await value,
      log: () => err,
      stop: () => stopProcess(proc, exited, { killAfterMs }),
    };
  } catch (e) {
    // Nothing to save from a start that never came up: a hung one is not waited for long.
    await stopProcess(proc, exited, { killAfterMs: killAfterMs || 5000 });
    throw e;
  }
}

// The address the web view prints once it listens: the page to open, with its session token.
const addressPattern = /(http:\/\/127\.0\.0\.1:\d+\/\?t=[0-9a-f]+)/;

// The web view's own arguments: `data` as its data directory, a free loopback port, seed 7.
export const webViewArgs = (data) => ['--data-dir', data, '--listen', '127.0.0.1:0', '--seed', '7'];

// idle-game at `bin` with `args`, once it has printed the address to open (see `startProcess`).
// Resolves with { proc, url, log, stop }.
export async function startIdleGame(bin, args, options = {}) {
  const address = (text) => addressPattern.exec(text)?.[1];
  const game = await startProcess('idle-game', bin, args, address, { awaiting: 'address', ...options });
  return { proc: game.proc, url: game.value, log: game.log, stop: game.stop };
}

// idle-game on a free loopback port over a fresh data directory, which `stop` removes; resolves once it
// has printed the address to open.
// `dataDir` plays on a data directory the caller prepared (and removes); else a fresh one is made.
export async function startGame({ scene, extra = [], dataDir } = {}) {
  const data = dataDir || fs.mkdtempSync(path.join(os.tmpdir(), 'idle-web-data-'));
  const args = [...webViewArgs(data), ...extra];
  if (scene) args.push('--scene', scene);
  let game;
  try {
    game = await startIdleGame(gameBin, args, { killAfterMs: 5000 });
  } catch (e) {
    if (!dataDir) fs.rmSync(data, { recursive: true, force: true });
    throw e;
  }
  const u = new URL(game.url);
  return {
    proc: game.proc,
    url: game.url,
    port: Number(u.port),
    token: u.searchParams.get('t'),
    origin: u.origin,
    log: game.log,
    async stop() {
      await game.stop();
      if (!dataDir) fs.rmSync(data, { recursive: true, force: true });
    },
  };
}

// Debian's chromium (or IDLE_CHROMIUM) headless in a fresh profile that `close` removes, at `viewport`
// and `deviceScaleFactor` (chromium's own when not given); `touch` makes it a phone's browser (touch
// events, a mobile viewport). The sandbox stays on unless we run as root.
export async function launchChromium({
  viewport = phoneViewport,
  deviceScaleFactor,
  profilePrefix = 'idle-web-profile-',
  touch = false,
} = {}) {
  const chromium = await loadPlaywright();
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), profilePrefix));
  let context;
  try {
    context = await chromium.launchPersistentContext(profile, {
      executablePath: chromiumBin,
      headless: true,
      chromiumSandbox: typeof process.getuid === 'function' && process.getuid() !== 0,
      args: [
        '--disable-gpu',
        '--disable-quic',
        '--no-first-run',
        '--disable-background-networking',
        '--disable-component-update',
        '--disable-sync',
        '--autoplay-policy=user-gesture-required',
      ],
      viewport,
      ...(deviceScaleFactor === undefined ? {} : { deviceScaleFactor }),
      ...(touch ? { hasTouch: true, isMobile: true } : {}),
    });
  } catch (e) {
    fs.rmSync(profile, { recursive: true, force: true });
    throw e;
  }
  return {
    context,
    async close() {
      await context.close();
      fs.rmSync(profile, { recursive: true, force: true });
    },
  };
}

// A headless chromium at a phone's size with a fresh profile.
export function startBrowser() {
  return launchChromium();
}

// A page that has the whole tree from the game.
export async function openGame(browser, url, { width = 390, height = 844 } = {}) {
  const page = await browser.context.newPage();
  await page.setViewportSize({ width, height });
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  page.errors = errors;
  await page.goto(url);
  await waitForTree(page);
  return page;
}

export async function waitForTree(page) {
  await page.waitForFunction(() => window.__idle && window.__idle.frames > 0 && window.__idle.conn?.isOpen, null, {
    timeout: 15000,
  });
}

// The text a node shows, by node name (names are unique in the test scene).
export function textOf(page, name) {
  return page.locator(`[data-name="${name}"] > .w > .tx`).first().textContent();
}

export async function waitForText(page, name, want, timeout = 10000) {
  await page.waitForFunction(
    ([n, w]) => {
      const el = document.querySelector(`[data-name="${n}"] > .w > .tx`);
      return el && (w instanceof RegExp ? w.test(el.textContent) : el.textContent === w);
    },
    [name, want],
    { timeout },
  );
}

export function node(page, name) {
  return page.locator(`[data-name="${name}"]`).first();
}

// Bytes each of the game's sockets on that port has had acknowledged, by the peer's address.
export function wireBytes(port) {
  const out = execFileSync('ss', ['-tinH', 'state', 'established', `( sport = :${port} )`], { encoding: 'utf8' });
  const bytes = new Map();
  let peer = null;
  for (const line of out.split('\n')) {
    const head = /^\S+\s+\S+\s+\S+\s+(\S+)/.exec(line);
    if (head) {
      peer = head[1];
      continue;
    }
    const acked = /bytes_acked:(\d+)/.exec(line);
    if (acked && peer) bytes.set(peer, Number(acked[1]));
  }
  return bytes;
}

// What the sockets carried between two looks: one opened in between counts whole, one closed in
// between is lost, so the figure can be low but never below zero.
export function carried(before, after) {
  let total = 0;
  for (const [peer, n] of after) total += Math.max(0, n - (before.get(peer) || 0));
  return total;
}
