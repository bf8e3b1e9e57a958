// The phone build against the native one: one long scripted game (battle, upgrades, recruiting,
// equipment, a gift code, a trial run, a dream run, the offline reward, reincarnation) with the same seed,
// clock and repeatable services, played natively through the driver and in the WebAssembly module under
// Node. Every reply must be the same text, the whole tree and the record at each checkpoint, and the
// save file's bytes at the end. Exit 77 (skipped) when the phone build is not there.
//   IDLE_WASM_DIR=build/wasm IDLE_PHONE_NATIVE=build/release/tests/phone_native_driver node differential.mjs
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import { createRequire } from 'node:module';
import os from 'node:os';
import path from 'node:path';
import readline from 'node:readline';
import { fileURLToPath } from 'node:url';

import { missingPhoneBuild } from './phone_build.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, '../..');
const wasmDir = path.resolve(process.env.IDLE_WASM_DIR || path.join(root, 'build/wasm'));
const moduleJs = path.join(wasmDir, 'app/idle-game.js');
const nativeBin = process.env.IDLE_PHONE_NATIVE;
const noBuild = missingPhoneBuild(!fs.existsSync(moduleJs), moduleJs);
if (noBuild) {
  console.log(`skipped: ${noBuild}`);
  process.exit(77);
}
assert.ok(nativeBin && fs.existsSync(nativeBin), `IDLE_PHONE_NATIVE must name the native driver (${nativeBin})`);

const SEED = 20261218;
const CLOCK = '2026-12-18T00:30:07';
const { loadGame } = await import(path.join(root, 'web/js/phone/game_module.js'));

// ---- the two games ------------------------------------------------------------------------------------

const dataDir = fs.mkdtempSync(path.join(os.tmpdir(), 'idle-phone-diff-'));
const files = new Map();  // the phone build's data directory, kept across its restarts
const create = createRequire(import.meta.url)(moduleJs);
const wasmBinary = fs.readFileSync(path.join(wasmDir, 'app/idle-game.wasm'));
let native = null;
let nativeSend = null;
let phone = null;

// Both games on their data directories as a start at `clock` finds them.
async function open(clock) {
  native = spawn(nativeBin, [String(SEED), clock, dataDir], { stdio: ['pipe', 'pipe', 'ignore'] });
  const waiting = [];
  readline.createInterface({ input: native.stdout }).on('line', (line) => waiting.shift()?.(line));
  nativeSend = (line) =>
    new Promise((resolve) => {
      waiting.push(resolve);
      native.stdin.write(line + '\n');
    });
  phone = await loadGame(create, { files, wasmBinary, print: () => {}, printErr: () => {} });
  phone.start({ seed: SEED, clock, scene: 'SampleScene', services: 'repeatable' });
}

// Both quit as the game's own quit does; the save files must then hold the same bytes.
async function quit() {
  const exited = new Promise((resolve) => native.on('exit', resolve));
  await send({ op: 'quit' });
  await exited;
  for (const name of ['Save.data', 'Save.data1']) {
    const mine = fs.readFileSync(path.join(dataDir, name));
    assert.ok(files.has(name), `the phone build wrote no ${name}`);
    assert.ok(Buffer.from(files.get(name)).equals(mine), `${name}: the phone build's bytes differ`);
  }
}

let requests = 0;
async function send(req) {
  const line = JSON.stringify(req);
  const [a, b] = [await nativeSend(line), phone.driver(line)];
  requests++;
  assert.equal(b, a, `request ${requests} ${line.slice(0, 200)}: the phone build answered differently`);
  return JSON.parse(a);
}
const step = (n) => send({ op: 'step', n });
const click = async (p) => (await send({ op: 'click', path: p })).ok;
async function must(p) {
  const r = await send({ op: 'click', path: p });
  assert.ok(r.ok, `${p}: ${r.error}`);
}
async function tab(name) {
  const r = await send({ op: 'toggle', path: `背景/底部按钮/${name}`, on: true });
  assert.ok(r.ok, `${name}: ${r.error}`);
}
const shown = async (name) => (await send({ op: 'find', name })).paths.length > 0;
const text = async (p) => (await send({ op: 'text', path: p })).text ?? '';
const record = async () => JSON.parse((await send({ op: 'record' })).record);
const set = (field, value) => send({ op: 'set', field, value });
let checkpoints = 0;
async function checkpoint() {
  await send({ op: 'tree' });  // compared whole, as every reply is
  await send({ op: 'record' });
  checkpoints++;
}

// ---- the game -----------------------------------------------------------------------------------------

try {
  await open(CLOCK);
  await step(1);
  await set('新手教程', 9);
  const heroes = (await record()).角色;
  for (let i = 1; i < 6; i++) {
    const h = structuredClone(heroes[0]);
    Object.assign(h, { 名字: `同伴${i}`, 技能一: (3 * i) % 37, 技能二: (3 * i + 1) % 37, 技能三: -1 });
    h.攻击速度 = h.基础攻击速度 = 1 + 0.5 * i;
    heroes.push(h);
  }
  for (const h of heroes) h.攻击力 = 1e8;
  await set('角色', heroes);
  for (const [field, value] of [['金币', 1e9], ['兽肉', 1e6], ['魂晶', 1e6], ['清源之气', 1e5], ['通关最大关卡数', 60]])
    await set(field, value);
  await step(1);
  if (await shown('离线奖励')) await click('背景/离线奖励/面板/关闭按钮');

  // The battle for two simulated minutes, then attack levels for every hero.
  for (let i = 0; i < 60; i++) await step(500);
  await checkpoint();
  for (let i = 0; i < 6; i++) {
    if (!(await click(`背景/zhandou/角色列表/juese${i}/升级`))) continue;
    await click('背景/shengji/面板/攻击力升级/一键升级攻击力');
    await click('背景/shengji/面板/dianji');
  }
  await step(250);
  await checkpoint();

  // A hero for meat, a chest for crystals.
  await tab('英雄按钮');
  await must('背景/yongbing/面板/英雄');
  await must('背景/yongbing/购买提示/面板/确定购买');
  await step(50);
  await click('背景/yongbingxianshi/面板/退出');
  await tab('装备按钮');
  await must('背景/zhuangbei/宝箱阴影/装备获取界面/宝箱0/选择得宝箱0');
  await step(50);
  await click('背景/zhuangbeixianshi/点击任意出');
  await tab('角色按钮');
  await checkpoint();

  // A gift code from the settings.
  await must('背景/载入设置面板');
  await must('背景/设置/面板/打开礼包码');
  await send({ op: 'input', path: '背景/CDKudp/卡片/输入框', text: 'XIANTU09' });
  await must('背景/CDKudp/卡片/CDK领取');
  await step(5);
  assert.equal(await text('背景/CDKudp/卡片/文本提示'), '礼包领取成功!');
  await must('背景/CDKudp/卡片/退出');
  await checkpoint();

  // A trial run with the first five heroes.
  await must('背景/载入历战副本');
  await step(60);
  for (let i = 0; i < 5; i++) await click(`背景/ZaiRu/列表/内容/坐标标识/ZaiRuJueSe${i}/选中角色`);
  await must('背景/ZaiRu/进入副本');
  for (let i = 0; i < 30 && !(await shown('结束组件')); i++) {
    for (const p of (await send({ op: 'find', name: '奖励获得1' })).paths) await click(p);
    await step(500);
  }
  if (!(await click('背景/LiZhan/结束组件/结束面板/退出副本'))) await must('背景/LiZhan/顶栏/退出副本');
  await checkpoint();

  // A dream run: the treasure, some fights, then out, back to the main scene.
  await must('背景/载入梦境副本');
  await send({ op: 'toggle', path: '背景/FuBenZaiRu/面板/卡死选中', on: true });
  await must('背景/FuBenZaiRu/面板/进入副本');
  await step(1);
  const tip = await text('背景/FuBenZaiRu/面板/文本提示');
  assert.equal((await send({ op: 'scene' })).scene, 'FuBen1', tip);
  await must('FuBen/送宝物/面板/宝物选择先发制人卡片/宝物选择先发制人');
  for (let i = 0; i < 20; i++) await step(250);
  await checkpoint();
  await must('FuBen/角色面板/中途退出副本');
  await step(50);
  await checkpoint();

  // Closed, and opened again three hours later: the time query pays the offline reward.
  await quit();
  await open('2026-12-18T04:00:00');
  for (let i = 0; i < 50 && !(await shown('离线奖励')); i++) await step(1);
  assert.ok(await shown('离线奖励'), 'the offline reward shows after the absence');
  assert.match(await text('背景/离线奖励/面板/离线时间文本'), /小时/);
  await checkpoint();
  await must('背景/离线奖励/面板/关闭按钮');

  // Reincarnation: an attack no boss withstands, from the stage before the last.
  const line = (await record()).角色;
  line[0].攻击力 = 1e45;
  await set('角色', line);
  await set('关卡', 179);
  const cap = (await record()).角色技能等级上限;
  for (let i = 0; i < 20 && (await record()).关卡 !== 1; i++) await step(500);
  assert.equal((await record()).角色技能等级上限, cap + 1, 'the stage-180 kill reincarnates');
  await checkpoint();
  await step(1000);
  await checkpoint();

  await quit();
  console.log(`same game: ${requests} requests, ${checkpoints} checkpoints, Save.data of ${files.get('Save.data').length} bytes`);
} finally {
  native?.kill();
  fs.rmSync(dataDir, { recursive: true, force: true });
}
