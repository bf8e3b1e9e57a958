// The phone build's page in chromium at a phone's size, served from its folder by a plain static server:
// it draws the game from the module in the page, installs (manifest and service worker), holds the
// screen's wake lock, and starts again from the cache with the network off; a damaged entry in its
// IndexedDB is met as a damaged file is. Skipped without the build.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { fileURLToPath } from 'node:url';

import { launchChromium } from '../../web/tests/harness.mjs';
import { missingPhoneBuild } from './phone_build.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const folder = path.resolve(process.env.IDLE_WASM_DIR || path.join(root, 'build/wasm'), 'phone');
const noBuild = missingPhoneBuild(!fs.existsSync(path.join(folder, 'sw.js')), path.join(folder, 'sw.js'));
const built = !noBuild;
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

test('the page plays the module, installs, keeps the screen on and starts offline', { skip: noBuild || undefined }, async () => {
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

// The page's file table as IndexedDB holds it: every entry, or a change made before the game reads it.
const entries = (page) =>
  page.evaluate(
    () =>
      new Promise((resolve, reject) => {
        const open = indexedDB.open('idle-game', 1);
        open.onsuccess = () => {
          const out = {};
          const req = open.result.transaction('files').objectStore('files').openCursor();
          req.onsuccess = () => {
            const c = req.result;
            if (!c) return resolve(out), open.result.close();
            out[c.key] = c.value instanceof Uint8Array ? Array.from(c.value) : { notBytes: String(c.value) };
            c.continue();
          };
          req.onerror = () => reject(req.error);
        };
        open.onerror = () => reject(open.error);
      }),
  );
const putEntries = (page, put) =>
  page.evaluate(
    (changes) =>
      new Promise((resolve, reject) => {
        const open = indexedDB.open('idle-game', 1);
        open.onsuccess = () => {
          const tx = open.result.transaction('files', 'readwrite');
          const store = tx.objectStore('files');
          for (const [name, v] of Object.entries(changes))
            store.put(Array.isArray(v) ? new Uint8Array(v) : v.text !== undefined ? v.text : v.object, name);
          tx.oncomplete = () => (open.result.close(), resolve());
          tx.onerror = () => reject(tx.error);
        };
        open.onerror = () => reject(open.error);
      }),
    put,
  );

// Into the main scene from the launch scene of a player who has logged in before (the page has no
// login service here); the start-up panel is closed when it comes up.
async function enterMainScene(page) {
  await page.locator('[data-name="载入游戏主页面"]').first().click({ timeout: 15000 });
  await page.locator('[data-name="背景"] [data-name="zhandou"]').first().waitFor({ state: 'visible', timeout: 20000 });
}

test('a damaged IndexedDB entry is a damaged file: kept aside, the backup or a new game with a tip', { skip: noBuild || undefined }, async () => {
  const page = await browser.context.newPage();
  const log = [];
  page.on('console', (m) => log.push(m.text()));
  await page.goto(url);
  await drawn(page);
  await putEntries(page, { 'settings.json': { text: '{"是否登录":1}' } });
  await page.reload();
  await drawn(page);
  await enterMainScene(page);
  // The first save and its backup are written as the main scene starts.
  await page.waitForFunction(
    async () => {
      const names = await new Promise((r) => {
        const open = indexedDB.open('idle-game', 1);
        open.onsuccess = () => {
          const req = open.result.transaction('files').objectStore('files').getAllKeys();
          req.onsuccess = () => (r(req.result), open.result.close());
        };
      });
      return names.includes('Save.data') && names.includes('Save.data1');
    },
    null,
    { timeout: 10000 },
  );
  const good = (await entries(page))['Save.data1'];
  const tip = '存档无法读取，原文件已另存，已开始新游戏。';
  const cases = [
    { what: 'bytes no reader takes', damage: { 'Save.data': [0, 1, 2, 255, 254] }, restored: true },
    { what: 'an object, not bytes', damage: { 'Save.data': { object: { x: 1 } } }, restored: true },
    { what: 'text cut short', damage: { 'Save.data': good.slice(0, good.length >> 1) }, restored: true },
    // Both damaged: the newest earlier save the game kept, and only without one a new game.
    { what: 'both files damaged', damage: { 'Save.data': { text: 'not a save' }, 'Save.data1': { object: 7 } }, restored: false, earlier: true },
    { what: 'both files damaged, no earlier save', damage: { 'Save.data': { text: 'not a save' }, 'Save.data1': { object: 7 } }, restored: false, earlier: false },
  ];
  const earlierSave = /^Save-\d{8}-\d{6}-[0-9a-f]{8}\.data$/;
  for (const c of cases) {
    // Away from the game (a file of the same origin), so nothing writes while the entries change; the
    // copies earlier cases kept aside go.
    await page.goto(`${url}sw.js`);
    const aside = Object.keys(await entries(page)).filter(
      (k) => k.includes('.unreadable-') || (c.earlier === false && earlierSave.test(k)),
    );
    await page.evaluate(
      (names) =>
        new Promise((resolve) => {
          const open = indexedDB.open('idle-game', 1);
          open.onsuccess = () => {
            const tx = open.result.transaction('files', 'readwrite');
            for (const n of names) tx.objectStore('files').delete(n);
            tx.oncomplete = () => (open.result.close(), resolve());
          };
        }),
      aside,
    );
    await putEntries(page, { 'Save.data1': good, ...c.damage });
    log.length = 0;
    await page.goto(url);
    await drawn(page);
    await enterMainScene(page);
    const after = await entries(page);
    const keptAside = Object.keys(after).filter((k) => k.startsWith('Save.data.unreadable-'));
    assert.equal(keptAside.length, 1, `${c.what}: the damaged save is kept aside once (${Object.keys(after)})`);
    if (c.restored) {
      assert.ok(log.some((l) => l.includes('restored Save.data from Save.data1')), `${c.what}: the backup is restored`);
      assert.equal(await page.getByText(tip).count(), 0, `${c.what}: no new game`);
    } else {
      assert.ok(Object.keys(after).some((k) => k.startsWith('Save.data1.unreadable-')), 'the damaged backup is kept aside too');
      if (c.earlier) await page.getByText(/^存档已损坏，已从.*的存档备份恢复，原文件已另存。$/).first().waitFor({ timeout: 5000 });
      else await page.getByText(tip).first().waitFor({ timeout: 5000 });
    }
    assert.ok(Array.isArray(after['Save.data']), `${c.what}: a readable save is written again`);
  }
  await page.close();
});

test('the larger-text setting draws the main screen larger in the page too', { skip: noBuild || undefined }, async () => {
  const page = await browser.context.newPage();
  const shown = [];
  for (const [settings, scale] of [['{"是否登录":1}', 1], ['{"是否登录":1,"文字大小":2}', 1.3]]) {
    // Set while away from the game, so that the module reads it as it starts.
    await page.goto(`${url}sw.js`);
    await putEntries(page, { 'settings.json': { text: settings } });
    await page.goto(url);
    await drawn(page);
    await enterMainScene(page);
    await page.waitForFunction((s) => window.__idle.view.textScale === s, scale, { timeout: 5000 });
    const gold = page.locator('[data-name="jinbibiaoqian"] .tx').first();
    shown.push(parseFloat(await gold.evaluate((box) => getComputedStyle(box).fontSize)));
  }
  assert.ok(shown[1] > shown[0], `the gold figure's text: ${shown.join(' px, then ')} px`);
  await page.close();
});
