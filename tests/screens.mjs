// What the phone-size browser scripts share: a headless run that prepares a data directory, the web view
// started on it, Debian's chromium at a phone's size through playwright-core, and node paths turned into
// page elements.
//
// A screenshot script is `node <script> [BUILD_DIR]`; `screenshotScript` gives it the built game, its
// picture folder BUILD_DIR/<folder>/, and `prepare` and `browse` bound to both.
//
// Starting a process and waiting for its ready line, and launching chromium, are the browser tests'
// own (web/tests/harness.mjs), so both kinds of script start them alike.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import readline from 'node:readline';
import {
  launchChromium,
  sourceDir,
  startIdleGame,
  startProcess,
  stopProcess,
  webViewArgs,
} from '../web/tests/harness.mjs';
import { closeStartPanel, closeStartPanelHeadless, noTimeService } from './start_panel.mjs';

export { sourceDir };

// A player past the first-run tutorial: its overlay would take the taps the pictures need.
export const pastTutorial = { op: 'set', field: '新手教程', value: 9 };

// A level-10 hero in the line-up striking every half second, as the CPU measurements field eight of.
export function strikingHero(name) {
  return {
    名字: name, ID: 0, 当前升级: 0, 升级次数: [0, 0, 0, 0, 0, 0, 0], 等级: 10, 攻击力: 5000, 基础攻击速度: 4,
    攻击速度: 0.5, 攻击速度成长: 0.1, 攻击速度经验: 10, 攻击力等级: 10, 攻击速度等级: 35, 成长值: 2,
    技能一: -1, 技能二: -1, 技能三: -1, 技能一等级: 0, 技能二等级: 0, 技能三等级: 0, 技能一更换次数: 0,
    技能二更换次数: 0, 技能三更换次数: 0, 是否上阵: true, 是否锁定: false,
  };
}

// The CSS selector of a node path: the node names from the root down.
export const nodeSelector = (p) =>
  p
    .split('/')
    .map((n) => `[data-name="${n}"]`)
    .join(' ');

// The element of a node path.
export function byPath(page, p) {
  return page.locator(nodeSelector(p)).first();
}

// Runs idle-game headless over `data` with `args`, sends each request in turn, then quits (which saves);
// fails on the first refusal. `closePanel` first closes the start panel, which would take clicks.
// Returns the replies, the quit's last.
export async function runHeadless(gameBin, data, args, requests, { closePanel = false, stderr = 'inherit' } = {}) {
  const proc = spawn(gameBin, ['--headless', '--data-dir', data, ...args], { stdio: ['pipe', 'pipe', stderr] });
  const exited = new Promise((r) => proc.once('exit', r));
  const lines = readline.createInterface({ input: proc.stdout })[Symbol.asyncIterator]();
  try {
    if (closePanel) await closeStartPanelHeadless(proc, lines);
    const replies = [];
    for (const req of [...requests, { op: 'quit' }]) {
      proc.stdin.write(JSON.stringify(req) + '\n');
      const { value, done } = await lines.next();
      if (done) throw new Error(`${JSON.stringify(req)}: idle-game ended without a reply`);
      const reply = JSON.parse(value);
      if (!reply.ok) throw new Error(`${JSON.stringify(req)} -> ${value}`);
      replies.push(reply);
    }
    await exited;
    return replies;
  } catch (e) {
    await stopProcess(proc, exited);
    throw e;
  }
}

// The web view over `data` on a free loopback port, once it has printed the address to open; fails at
// once with the game's output if it exits first. With `stderr: 'inherit'` its stderr goes on to ours;
// with 'pipe' or 'ignore' it is only kept, for `log()` and that failure's message. Stopping waits for
// the game's save however long it takes, since the data directory is used again.
export function startWebView(gameBin, data, args, { stderr = 'inherit' } = {}) {
  return startIdleGame(gameBin, [...webViewArgs(data), ...args], { echo: stderr === 'inherit' });
}

// idle-services over `dir` on free loopback ports, once both listeners have said where they are.
export async function startServices(servicesBin, dir, args = []) {
  const listening = (log) => {
    const save = /cloud save: listening on [^ ]+:(\d+)/.exec(log);
    const http = /http: listening on [^ ]+:(\d+)/.exec(log);
    return save && http ? { save: Number(save[1]), http: Number(http[1]) } : undefined;
  };
  const services = await startProcess(
    'idle-services',
    servicesBin,
    ['--data-dir', dir, '--set', 'listen.save=127.0.0.1:0', '--set', 'listen.http=127.0.0.1:0', ...args],
    listening,
    { awaiting: 'listening lines' },
  );
  return { proc: services.proc, ports: services.value, stop: services.stop };
}

// The game's settings that point its time query, login and cloud save at those services.
export function pointAt(ports) {
  return [
    '--set', `online.time_url=http://127.0.0.1:${ports.http}/time`,
    '--set', `online.services_url=http://127.0.0.1:${ports.http}`,
    '--set', `online.save_server=127.0.0.1:${ports.save}`,
  ];
}

// Debian's chromium (or IDLE_CHROMIUM), headless at a phone's size in a fresh profile that `close` removes.
export function openPhoneBrowser({ deviceScaleFactor = 3 } = {}) {
  return launchChromium({ deviceScaleFactor, profilePrefix: 'idle-phone-profile-' });
}

// Opens `url` and waits for the client's first drawn frame.
export async function openGame(page, url) {
  await page.goto(url);
  await page.waitForFunction(() => window.__idle && window.__idle.frames > 0, null, { timeout: 15000 });
}

// The fixed start of every picture: seed 7, a fixed clock, the main scene, and a time service that never
// answers, so the start panel shows the same message each run.
const pictureStart = ['--seed', '7', '--clock', '2026-12-18T00:30:07', '--scene', 'SampleScene', ...noTimeService];

// A screenshot script's game and picture folder: BUILD_DIR is the first argument (default
// build/<defaultBuild>), the pictures go to BUILD_DIR/<folder>/.
export function screenshotScript(defaultBuild, folder) {
  const buildDir = path.resolve(process.argv[2] || path.join(sourceDir, 'build', defaultBuild));
  const gameBin = path.join(buildDir, 'app', 'idle-game');
  const outDir = path.join(buildDir, folder);
  return {
    buildDir,
    gameBin,
    outDir,

    // Fails early on a missing build, and makes the picture folder.
    begin(...bins) {
      for (const bin of [gameBin, ...bins]) if (!fs.existsSync(bin)) throw new Error(`build it first: ${bin} is missing`);
      fs.mkdirSync(outDir, { recursive: true });
    },

    // A headless run over `data` from the fixed start (or from `args` in its place), past the tutorial.
    prepare(data, requests, { args = pictureStart, closePanel = false } = {}) {
      return runHeadless(gameBin, data, args, [pastTutorial, ...requests], { closePanel });
    },

    // Opens the web view on `data` in a phone-size chromium, closes the start panel (unless `closePanel`
    // is false) and runs `script(page, shot, settle)`: `shot(name)` saves a picture into the folder,
    // `settle(ms)` waits `settleMs` by default. Both are stopped and `data` is removed afterwards.
    async browse(data, script, { args = ['--scene', 'SampleScene', ...noTimeService], closePanel = true, settleMs = 400 } = {}) {
      const game = await startWebView(gameBin, data, args);
      let phone;
      try {
        phone = await openPhoneBrowser();
        const page = await phone.context.newPage();
        await openGame(page, game.url);
        if (closePanel) await closeStartPanel(page);
        const shot = (name) => page.screenshot({ path: path.join(outDir, name) });
        const settle = (ms = settleMs) => page.waitForTimeout(ms);
        await script(page, shot, settle);
      } finally {
        await phone?.close();
        await game.stop();
        fs.rmSync(data, { recursive: true, force: true });
      }
    },
  };
}
