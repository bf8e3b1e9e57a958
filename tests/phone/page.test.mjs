// The phone build's page in chromium at a phone's size, served from its folder by a plain static server:
// it draws the game from the module in the page, installs (manifest and service worker), holds the
// screen's wake lock, and starts again from the cache with the network off. Skipped without the build.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { fileURLToPath } from 'node:url';

import { launchChromium } from '../../web/tests/harness.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const folder = path.resolve(process.env.IDLE_WASM_DIR || path.join(root, 'build/wasm'), 'phone');
const built = fs.existsSync(path.join(folder, 'sw.js'));
const types = {
  '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.wasm': 'application/wasm',
  '.json': 'application/json', '.svg': 'image/svg+xml', '.webmanifest': 'application/manifest+json',
};

let server = null;
let url = '';
let browser = null;

before(async () => {
  if (!built) return;
  server = http.createServer((req, res) => {
    let p = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    if (p === '/') p = '/index.html';
    const f = path.join(folder, p);
    if (!f.startsWith(folder + '/') || !fs.existsSync(f) || !fs.statSync(f).isFile()) return res.writeHead(404).end();
    res.writeHead(200, { 'content-type': types[path.extname(f)] || 'application/octet-stream' });
    res.end(fs.readFileSync(f));
  });
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
  url = `http://127.0.0.1:${server.address().port}/`;
  browser = await launchChromium();
});

after(async () => {
  await browser?.close();
  server?.close();
});

const drawn = (page) =>
  page.waitForFunction(() => window.__idle && window.__idle.frames > 0 && window.__idle.conn?.isOpen, null, {
    timeout: 20000,
  });

test('the page plays the module, installs, keeps the screen on and starts offline', { skip: !built && 'no phone build' }, async () => {
  const page = await browser.context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  await page.goto(url);
  await drawn(page);
  assert.ok(await page.locator('[data-name="载入游戏"]').count(), 'the launch scene is drawn');

  const manifest = await page.evaluate(async () => {
    const link = document.querySelector('link[rel="manifest"]');
    return (await fetch(link.href)).json();
  });
  assert.equal(manifest.display, 'standalone');
  assert.ok(manifest.icons.length > 0);
  await page.waitForFunction(async () => !!(await navigator.serviceWorker.getRegistration())?.active, null, {
    timeout: 20000,
  });
  assert.equal(await page.evaluate(() => window.__idle.wakeLock), true, 'the wake lock is held while visible');

  // The cache has every file: with the network off, a reload draws the game again.
  await page.reload();
  await drawn(page);
  await page.waitForFunction(() => !!navigator.serviceWorker.controller, null, { timeout: 10000 });
  await browser.context.setOffline(true);
  try {
    await page.reload();
    await drawn(page);
    assert.ok(await page.locator('[data-name="载入游戏"]').count());
  } finally {
    await browser.context.setOffline(false);
  }
  assert.deepEqual(errors, []);
  await page.close();
});
