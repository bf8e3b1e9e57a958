// `cmake --install` into an empty prefix, then the installed idle-game started from an unrelated folder
// serves the page, its scripts and its art from <prefix>/share/idle-game: nothing points back into the
// checkout or the build tree.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { test } from 'node:test';
import { buildDir, sourceDir, startIdleGame, webViewArgs } from '../../web/tests/harness.mjs';

const cmake = process.env.IDLE_CMAKE || 'cmake';
const iconsInCheckout = fs.existsSync(path.join(sourceDir, 'web/node_modules/@iconify-json/game-icons/icons.json'));

test('the installed game serves its page and art from the prefix', async (t) => {
  const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'idle-install-'));
  t.after(() => fs.rmSync(tmp, { recursive: true, force: true }));
  const prefix = path.join(tmp, 'prefix');
  execFileSync(cmake, ['--install', buildDir, '--prefix', prefix], { stdio: ['ignore', 'ignore', 'inherit'] });

  for (const f of ['bin/idle-game', 'bin/idle-services', 'etc/idle-game/game.toml', 'etc/idle-game/services.toml',
    'share/idle-game/web/index.html', 'share/idle-game/assets/sprites.json', 'share/idle-game/systemd/idle-services.service'])
    assert.ok(fs.existsSync(path.join(prefix, f)), `${f} is installed`);
  // The client's own tests and the npm manifests are not part of what is served.
  assert.ok(!fs.existsSync(path.join(prefix, 'share/idle-game/web/tests')));
  assert.ok(!fs.existsSync(path.join(prefix, 'share/idle-game/web/package.json')));

  // Started from elsewhere, with the installed settings file, the way a player would.
  const elsewhere = path.join(tmp, 'elsewhere');
  fs.mkdirSync(elsewhere);
  const game = await startIdleGame(
    path.join(prefix, 'bin/idle-game'),
    [...webViewArgs(path.join(tmp, 'data')), '--config', path.join(prefix, 'etc/idle-game/game.toml')],
    { cwd: elsewhere, killAfterMs: 5000 },
  );
  t.after(() => game.stop());
  const origin = new URL(game.url).origin;
  const get = async (p) => {
    const res = await fetch(origin + p);
    return { status: res.status, type: res.headers.get('content-type') ?? '', body: await res.text() };
  };

  const page = await get(new URL(game.url).pathname + new URL(game.url).search);
  assert.equal(page.status, 200);
  assert.match(page.body, /<script[^>]+js\/main\.js/);
  assert.equal((await get('/js/main.js')).status, 200);
  assert.equal((await get('/style.css')).status, 200);

  const sprites = await get('/assets/sprites.json');
  assert.equal(sprites.status, 200);
  const icon = Object.values(JSON.parse(sprites.body).sprites).find((s) => s.icon)?.icon;
  assert.ok(icon, 'the sprite table names icons');
  if (!iconsInCheckout) {
    t.diagnostic('no icon set in web/node_modules (npm ci not run): icon pictures not checked');
    return;
  }
  const svg = await get(`/icons/${icon}.svg`);
  assert.equal(svg.status, 200, `/icons/${icon}.svg`);
  assert.match(svg.type, /^image\/svg\+xml/);
  assert.match(svg.body, /^<svg/);
});
