// Measures what low-power mode saves with the battle on screen and a browser connected: the game's CPU
// share and the bytes per second the web view sends, once normally and once with the switch on.
// Low-power mode must cut both at least in half.
//
//   node tests/shell/measure_low_power.mjs [BUILD_DIR] [--seconds 20]
//
// Each run prepares a game headless (eight heroes striking every half second, past the tutorial), then
// opens it in the web view and chromium and measures while the heroes fight. Prints one JSON line and
// a summary; exits non-zero when a cut is short of half.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { noTimeService } from '../start_panel.mjs';
import { carried, wireBytes } from '../../web/tests/harness.mjs';
import { openGame, openPhoneBrowser, runHeadless, sourceDir, startWebView, strikingHero } from '../screens.mjs';

const positional = process.argv.slice(2).filter((a, i, all) => !a.startsWith('--') && !all[i - 1]?.startsWith('--'));
const buildDir = path.resolve(positional[0] || process.env.IDLE_BUILD_DIR || path.join(sourceDir, 'build', 'release'));
const gameBin = process.env.IDLE_GAME_BIN || path.join(buildDir, 'app', 'idle-game');
const arg = (name, dflt) => {
  const i = process.argv.indexOf('--' + name);
  return i > 0 ? Number(process.argv[i + 1]) : dflt;
};
const SECONDS = arg('seconds', 20);
const TICKS = 100; // clock ticks per second of /proc/PID/stat

function prepare(data, lowPower) {
  const heroes = ['主角', '甲', '乙', '丙', '丁', '戊', '己', '庚'].map(strikingHero);
  const requests = [
    { op: 'step', n: 1 },
    { op: 'set', field: '新手教程', value: 9 },
    { op: 'set', field: '角色', value: heroes },
    { op: 'set', field: '低损耗模式', value: lowPower },
    // A boss that outlasts the measurement, its health read-out changing with nearly every hit.
    { op: 'set', field: 'BOSS最大血量', value: 2e9 },
    { op: 'set', field: 'BOSS当前血量', value: 2e9 },
    { op: 'step', n: 2 },
  ];
  return runHeadless(gameBin, data, ['--seed', '7', '--scene', 'SampleScene'], requests, { stderr: 'ignore' });
}

// The time query goes to a closed port, so the offline panel says the network failed at once.
async function startGame(data) {
  const game = await startWebView(gameBin, data, ['--scene', 'SampleScene', ...noTimeService], { stderr: 'ignore' });
  return { ...game, port: Number(new URL(game.url).port) };
}

function cpuTicks(pid) {
  const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
  const f = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
  return Number(f[11]) + Number(f[12]);
}

async function measure(context, lowPower) {
  const data = fs.mkdtempSync(path.join(os.tmpdir(), 'idle-lowpower-'));
  try {
    await prepare(data, lowPower);
    const game = await startGame(data);
    try {
      const page = await context.newPage();
      await openGame(page, game.url);
      // Away with the offline panel, so the battle is what the page shows.
      await page.evaluate(() => {
        const n = window.__idle.model.find('背景/离线奖励/面板/关闭按钮');
        if (n) window.__idle.conn.send({ t: 'click', id: n.id });
      });
      await page.waitForTimeout(3000);
      const t0 = cpuTicks(game.proc.pid);
      const b0 = wireBytes(game.port);
      const f0 = await page.evaluate(() => window.__idle.frames);
      const w0 = performance.now();
      await page.waitForTimeout(SECONDS * 1000);
      const secs = (performance.now() - w0) / 1000;
      const result = {
        cpuPercent: ((cpuTicks(game.proc.pid) - t0) / TICKS / secs) * 100,
        bytesPerSecond: carried(b0, wireBytes(game.port)) / secs,
        messagesPerSecond: ((await page.evaluate(() => window.__idle.frames)) - f0) / secs,
      };
      await page.close();
      return result;
    } finally {
      await game.stop();
    }
  } finally {
    fs.rmSync(data, { recursive: true, force: true });
  }
}

const phone = await openPhoneBrowser({ deviceScaleFactor: 1 });
let normal;
let low;
try {
  normal = await measure(phone.context, false);
  low = await measure(phone.context, true);
} finally {
  await phone.close();
}
const round = (v) => +v.toFixed(2);
const summary = {
  normal: { cpuPercent: round(normal.cpuPercent), bytesPerSecond: Math.round(normal.bytesPerSecond),
    messagesPerSecond: round(normal.messagesPerSecond) },
  lowPower: { cpuPercent: round(low.cpuPercent), bytesPerSecond: Math.round(low.bytesPerSecond),
    messagesPerSecond: round(low.messagesPerSecond) },
  cpuCut: round(1 - low.cpuPercent / normal.cpuPercent),
  bytesCut: round(1 - low.bytesPerSecond / normal.bytesPerSecond),
};
console.log(JSON.stringify(summary));
console.log(`normal     CPU ${summary.normal.cpuPercent} % of a core, ${summary.normal.bytesPerSecond} B/s, ` +
  `${summary.normal.messagesPerSecond} messages/s`);
console.log(`low power  CPU ${summary.lowPower.cpuPercent} % of a core, ${summary.lowPower.bytesPerSecond} B/s, ` +
  `${summary.lowPower.messagesPerSecond} messages/s`);
console.log(`cut        CPU ${Math.round(summary.cpuCut * 100)} %, bytes ${Math.round(summary.bytesCut * 100)} % ` +
  `(goal: at least 50 % each)`);
if (summary.cpuCut < 0.5 || summary.bytesCut < 0.5) process.exitCode = 1;
