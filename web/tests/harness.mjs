// Starts the built game and Debian's chromium for the browser tests and the measuring script.
// Only loopback addresses are used; every profile and data directory is fresh and removed after.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
export const sourceDir = path.resolve(here, '../..');
export const buildDir = process.env.IDLE_BUILD_DIR || path.join(sourceDir, 'build', 'release');
export const gameBin = process.env.IDLE_GAME_BIN || path.join(buildDir, 'app', 'idle-game');
export const chromiumBin = process.env.IDLE_CHROMIUM || '/usr/bin/chromium';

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

// idle-game on a free loopback port; resolves once it has printed the address to open.
export async function startGame({ scene, extra = [] } = {}) {
  const data = fs.mkdtempSync(path.join(os.tmpdir(), 'idle-web-data-'));
  const args = ['--data-dir', data, '--listen', '127.0.0.1:0', '--seed', '7', ...extra];
  if (scene) args.push('--scene', scene);
  const proc = spawn(gameBin, args, { stdio: ['ignore', 'pipe', 'pipe'] });
  let log = '';
  proc.stderr.on('data', (d) => (log += d));
  const url = await new Promise((resolve, reject) => {
    let out = '';
    const timer = setTimeout(() => reject(new Error('idle-game printed no address:\n' + out + log)), 20000);
    proc.stdout.on('data', (d) => {
      out += d;
      const m = /(http:\/\/127\.0\.0\.1:\d+\/\?t=[0-9a-f]+)/.exec(out);
      if (m) {
        clearTimeout(timer);
        resolve(m[1]);
      }
    });
    proc.on('exit', (code) => {
      clearTimeout(timer);
      reject(new Error(`idle-game exited with ${code}:\n${out}${log}`));
    });
  });
  const u = new URL(url);
  return {
    proc,
    url,
    port: Number(u.port),
    token: u.searchParams.get('t'),
    origin: u.origin,
    log: () => log,
    async stop() {
      if (proc.exitCode === null) {
        const gone = new Promise((r) => proc.once('exit', r));
        proc.kill('SIGTERM');
        const timer = setTimeout(() => proc.kill('SIGKILL'), 5000);
        await gone;
        clearTimeout(timer);
      }
      fs.rmSync(data, { recursive: true, force: true });
    },
  };
}

// A headless chromium with a fresh profile. The sandbox stays on unless we run as root.
export async function startBrowser() {
  const chromium = await loadPlaywright();
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'idle-web-profile-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: chromiumBin,
    headless: true,
    chromiumSandbox: typeof process.getuid === 'function' && process.getuid() !== 0,
    args: [
      '--headless',
      '--disable-gpu',
      '--disable-quic',
      '--no-first-run',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
      '--autoplay-policy=user-gesture-required',
    ],
    viewport: { width: 390, height: 844 },
  });
  return {
    context,
    async close() {
      await context.close();
      fs.rmSync(profile, { recursive: true, force: true });
    },
  };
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
