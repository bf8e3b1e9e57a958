// A save carried between the native game and the phone build as its export text: exported natively and
// imported in the WebAssembly module under Node, then exported there and imported natively again, it is
// the same record and the same save file's bytes each way. The phone side takes the text as the page
// sends a long entry, in pieces. Skipped without the phone build.
//   IDLE_WASM_DIR=build/wasm IDLE_PHONE_NATIVE=build/release/tests/phone_native_driver node --test transfer.test.mjs
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import { createRequire } from 'node:module';
import os from 'node:os';
import path from 'node:path';
import readline from 'node:readline';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';

import { missingPhoneBuild } from './phone_build.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, '../..');
const wasmDir = path.resolve(process.env.IDLE_WASM_DIR || path.join(root, 'build/wasm'));
const moduleJs = path.join(wasmDir, 'app/idle-game.js');
const nativeBin = process.env.IDLE_PHONE_NATIVE;
const noBuild = missingPhoneBuild(!fs.existsSync(moduleJs), moduleJs) ||
  missingPhoneBuild(!(nativeBin && fs.existsSync(nativeBin)), `the native driver (IDLE_PHONE_NATIVE=${nativeBin})`);

const SEED = 20261225;
const CLOCK = '2026-12-25T09:00:00';
const CARD = '背景/导出导入/面板/';
const CONFIRM = '背景/导出导入/存档对比/面板/确定替换';

// The native game on its own data directory, one driver line at a time.
function nativeGame(dir) {
  const proc = spawn(nativeBin, [String(SEED), CLOCK, dir], { stdio: ['pipe', 'pipe', 'ignore'] });
  const waiting = [];
  readline.createInterface({ input: proc.stdout }).on('line', (line) => waiting.shift()?.(line));
  const exited = new Promise((resolve) => proc.on('exit', resolve));
  return {
    send: (req) =>
      new Promise((resolve) => {
        waiting.push((line) => resolve(JSON.parse(line)));
        proc.stdin.write(JSON.stringify(req) + '\n');
      }),
    async quit() {
      await this.send({ op: 'quit' });
      await exited;
    },
  };
}

async function phoneGame(files) {
  const { loadGame } = await import(path.join(root, 'web/js/phone/game_module.js'));
  const create = createRequire(import.meta.url)(moduleJs);
  const wasmBinary = fs.readFileSync(path.join(wasmDir, 'app/idle-game.wasm'));
  const phone = await loadGame(create, { files, wasmBinary, print: () => {}, printErr: () => {} });
  phone.start({ seed: SEED, clock: CLOCK, scene: 'SampleScene', services: 'repeatable' });
  return { phone, send: async (req) => JSON.parse(phone.driver(JSON.stringify(req))) };
}

async function must(g, req) {
  const r = await g.send(req);
  assert.ok(r.ok, `${JSON.stringify(req).slice(0, 120)}: ${r.error}`);
  return r;
}

const withoutPresence = (record) => {
  const r = JSON.parse(record);
  delete r['存档时间'];
  return r;
};

async function openPanel(g) {
  await must(g, { op: 'set', field: '新手教程', value: 9 });
  await must(g, { op: 'step', n: 1 });
  await must(g, { op: 'click', path: '背景/载入设置面板' });
  await must(g, { op: 'step', n: 1 });
  await must(g, { op: 'click', path: '背景/设置/面板/打开导出导入' });
  await must(g, { op: 'step', n: 1 });
}

// Imports `text` (typed through the driver, or handed to `typeText`) and confirms the comparison.
async function importText(g, text, typeText) {
  if (typeText) await typeText(text);
  else await must(g, { op: 'input', path: CARD + '导入文本', text });
  await must(g, { op: 'step', n: 1 });
  await must(g, { op: 'click', path: CARD + '导入' });
  await must(g, { op: 'step', n: 1 });
  await must(g, { op: 'click', path: CONFIRM });
  await must(g, { op: 'step', n: 2 });
}

function idOf(tree, name) {
  if (tree.name === name) return tree.id;
  for (const c of tree.children || []) {
    const id = idOf(c, name);
    if (id) return id;
  }
  return 0;
}

const saveBytesOf = (text) => {
  const body = text.slice('XXCD1:'.length, text.lastIndexOf(':'));
  return Buffer.from(body, 'base64');
};

test('a save exported natively imports into the phone build and back as the same record', { skip: noBuild || undefined }, async () => {
  const dirs = [fs.mkdtempSync(path.join(os.tmpdir(), 'idle-transfer-a-')), fs.mkdtempSync(path.join(os.tmpdir(), 'idle-transfer-b-'))];
  try {
    // Natively: some progress, then the export text.
    const a = nativeGame(dirs[0]);
    const heroes = JSON.parse((await must(a, { op: 'record' })).record)['角色'];
    for (const h of heroes) h['是否上阵'] = false;
    heroes[0]['名字'] = '云游道人';
    for (const [field, value] of [['角色', heroes], ['通关最大关卡数', 42], ['周目', 2], ['金币', 98765432.5]])
      await must(a, { op: 'set', field, value });
    await openPanel(a);
    const exported = (await must(a, { op: 'text', path: CARD + '导出文本' })).text;
    const original = withoutPresence((await must(a, { op: 'record' })).record);
    await a.quit();

    // In the phone build, sent as the page sends a long entry: pieces marked "more", then the last.
    const files = new Map();
    const p = await phoneGame(files);
    await openPanel(p);
    const field = idOf((await must(p, { op: 'tree' })).tree, '导入文本');
    assert.ok(field, 'the import field is in the tree');
    const pieces = exported.match(/[^]{1,1000}/g);
    assert.ok(pieces.length > 2, `only ${pieces.length} pieces`);
    await importText(p, exported, async (text) => {
      pieces.forEach((piece, i) =>
        p.phone.input(JSON.stringify({ v: 1, t: 'input', id: field, text: piece, ...(i + 1 < pieces.length ? { more: true } : {}) })),
      );
      assert.equal((await must(p, { op: 'text', path: CARD + '导入文本' })).text, text);
    });
    assert.deepEqual(withoutPresence((await must(p, { op: 'record' })).record), original);
    assert.ok(Buffer.from(files.get('Save.data')).equals(saveBytesOf(exported)), 'the phone holds the exported bytes');

    // And back: the phone's export imported natively on a fresh data directory.
    await openPanel(p);
    const again = (await must(p, { op: 'text', path: CARD + '导出文本' })).text;
    const b = nativeGame(dirs[1]);
    await openPanel(b);
    await importText(b, again);
    assert.deepEqual(withoutPresence((await must(b, { op: 'record' })).record), original);
    assert.ok(fs.readFileSync(path.join(dirs[1], 'Save.data')).equals(saveBytesOf(again)));
    await b.quit();
  } finally {
    for (const d of dirs) fs.rmSync(d, { recursive: true, force: true });
  }
});
