// Measures the web view with tabs open on the main scene while the battle runs, as a player far into
// the game has it: twenty heroes with three skills each on the battle line, automatic taps on, the
// damage panel open. With one tab and then with sixteen it reports the bytes per second each tab's
// WebSocket carries and the game process's CPU share; with sixteen, the time from a tap sent on one tab
// to the frame that shows its effect arriving on that tab (the damage panel closed, then opened
// again). Goals: under 5 KB/s and under 2 % of a core per tab, under 50 ms at the 99th percentile.
//
//   node web/tests/measure.mjs [--seconds 20] [--clicks 300] [--tabs 16]
// with IDLE_GAME_BIN (or IDLE_BUILD_DIR) naming the built game. Prints one JSON line and a summary.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { carried, gameBin, openGame, startBrowser, startGame, wireBytes } from './harness.mjs';

const arg = (name, dflt) => {
  const i = process.argv.indexOf('--' + name);
  return i > 0 ? Number(process.argv[i + 1]) : dflt;
};
const SECONDS = arg('seconds', 20);
const CLICKS = arg('clicks', 300);
const TABS = arg('tabs', 16);
const TICKS = 100; // clock ticks per second of /proc/PID/stat on Linux

function cpuTicks(pid) {
  const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
  const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
  return Number(fields[11]) + Number(fields[12]); // utime + stime
}

async function cpuShare(pid, seconds) {
  const t0 = cpuTicks(pid);
  const w0 = performance.now();
  await new Promise((r) => setTimeout(r, seconds * 1000));
  return ((cpuTicks(pid) - t0) / TICKS / ((performance.now() - w0) / 1000)) * 100;
}

// A data directory whose save holds twenty heroes (intervals 0.5 s to 2.25 s, the 60 skill slots
// through the whole catalogue), past the first-run tutorial, with automatic taps switched on.
function twentyHeroGame() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'idle-measure-data-'));
  const headless = ['--headless', '--data-dir', dir, '--seed', '7', '--clock', '2026-12-18T00:30:07'];
  const first = execFileSync(gameBin, headless, { input: '{"op":"record"}\n', encoding: 'utf8' });
  const record = JSON.parse(JSON.parse(first.split('\n')[0]).record);
  const skills = 37;
  const heroes = Array.from({ length: 20 }, (_, i) => ({
    ...record.角色[0],
    名字: i === 0 ? '主角' : `英雄${i}`,
    攻击速度: 0.5 + 0.25 * (i % 8),
    基础攻击速度: 0.5 + 0.25 * (i % 8),
    成长值: 1 + (i % 5),
    攻击力等级: i,
    技能一: (3 * i) % skills,
    技能二: (3 * i + 1) % skills,
    技能三: (3 * i + 2) % skills,
    技能一等级: 1 + (i % 5),
    技能二等级: 1 + (i % 5),
    技能三等级: 1 + (i % 5),
    是否上阵: true,
  }));
  const requests = [
    { op: 'set', field: '角色', value: heroes },
    { op: 'set', field: '新手教程', value: 9 },
    { op: 'quit' },
  ];
  const out = execFileSync(gameBin, headless, { input: requests.map((r) => JSON.stringify(r)).join('\n') + '\n',
    encoding: 'utf8' });
  for (const line of out.split('\n').filter(Boolean)) {
    const reply = JSON.parse(line);
    if (!reply.ok) throw new Error(`preparing the twenty-hero game: ${reply.error}`);
  }
  fs.writeFileSync(path.join(dir, 'settings.json'), JSON.stringify({ 自动点击: 1 }));
  return dir;
}

const percentile = (sorted, p) => sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))];
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const PANEL = '背景/shanghaijisuan';

// Bytes per second the tabs' connections carried (acknowledged TCP bytes, compression included) and
// the game's CPU share, over the same SECONDS.
async function steady(game) {
  const wire0 = wireBytes(game.port);
  const w0 = performance.now();
  const cpu = await cpuShare(game.proc.pid, SECONDS);
  const secs = (performance.now() - w0) / 1000;
  return { cpuPercent: cpu, wireBytesPerSecond: carried(wire0, wireBytes(game.port)) / secs };
}

// The taps on one tab: the damage panel's close button, then the battle's button that opens it again,
// each timed from the send to the message that brings the change being applied on this tab.
async function tapLatencies(page, clicks) {
  return page.evaluate(
    async ({ clicks, panel }) => {
      const idle = window.__idle;
      const conn = idle.conn;
      const shown = () => !!idle.model.find(panel);
      let waiting = null;
      const onMessage = conn.onMessage;
      conn.onMessage = (msg) => {
        onMessage(msg);
        if (waiting && shown() === waiting.want) {
          const w = waiting;
          waiting = null;
          w.resolve(performance.now());
        }
      };
      const times = [];
      try {
        for (let i = 0; i < clicks; i++) {
          const open = shown();
          const button = idle.model.find(open ? `${panel}/关闭面板` : '背景/zhandou/载入伤害计算面板');
          if (!button) throw new Error(`no button to ${open ? 'close' : 'open'} the damage panel`);
          const arrived = new Promise((resolve, reject) => {
            waiting = { want: !open, resolve };
            setTimeout(() => reject(new Error('a tap changed nothing in 5 s')), 5000);
          });
          const t0 = performance.now();
          conn.send({ t: 'click', id: button.id });
          times.push((await arrived) - t0);
          // Presses arrive at random points of the frame, as a player's do.
          await new Promise((r) => setTimeout(r, 5 + Math.random() * 20));
        }
      } finally {
        conn.onMessage = onMessage;
      }
      return times;
    },
    { clicks, panel: PANEL },
  );
}

const browser = await startBrowser();
const result = {};
const dataDir = twentyHeroGame();
try {
  const game = await startGame({ scene: 'SampleScene', dataDir });
  const pages = [];
  try {
    await sleep(2000);
    result.cpuNoTabPercent = await cpuShare(game.proc.pid, Math.min(10, SECONDS));
    const first = await openGame(browser, game.url);
    pages.push(first);
    result.heroRows = await first.evaluate(() => {
      const idle = window.__idle;
      const open = idle.model.find('背景/zhandou/载入伤害计算面板');
      if (!open) throw new Error('no damage panel button on the battle screen');
      idle.conn.send({ t: 'click', id: open.id });
      return [...idle.model.nodes.values()].filter((n) => /^juese\d+$/.test(n.n)).length;
    });
    // Payload of the frames the first tab receives (uncompressed), next to what the wire carried.
    const cdp = await first.context().newCDPSession(first);
    await cdp.send('Network.enable');
    let payload = 0;
    let frames = 0;
    cdp.on('Network.webSocketFrameReceived', (e) => {
      payload += Buffer.byteLength(e.response.payloadData);
      frames++;
    });
    await sleep(3000); // past the whole tree and the first screens
    result.damagePanel = await first.evaluate((p) => !!window.__idle.model.find(p), PANEL);
    payload = 0;
    frames = 0;
    const w0 = performance.now();
    result.one = await steady(game);
    const secs = (performance.now() - w0) / 1000;
    result.payloadBytesPerSecond = payload / secs;
    result.messagesPerSecond = frames / secs;
    result.treeNodes = await first.evaluate(() => window.__idle.model.nodes.size);

    for (let i = 1; i < TABS; i++) pages.push(await openGame(browser, game.url));
    await sleep(3000);
    result.many = await steady(game);
    result.latencyMs = await tapLatencies(first, CLICKS);
  } finally {
    for (const p of pages) await p.close();
    await game.stop();
  }
} finally {
  await browser.close();
  fs.rmSync(dataDir, { recursive: true, force: true });
}

const lat = result.latencyMs.slice().sort((a, b) => a - b);
const kb = (bytesPerSecond, tabs) => +(bytesPerSecond / tabs / 1024).toFixed(2);
const summary = {
  wireKBps: kb(result.one.wireBytesPerSecond, 1),
  payloadKBps: kb(result.payloadBytesPerSecond, 1),
  messagesPerSecond: +result.messagesPerSecond.toFixed(1),
  treeNodes: result.treeNodes,
  cpuNoTabPercent: +result.cpuNoTabPercent.toFixed(2),
  cpuIdlePercent: +result.one.cpuPercent.toFixed(2),
  tabs: TABS,
  wireKBpsPerTabMany: kb(result.many.wireBytesPerSecond, TABS),
  cpuManyPercent: +result.many.cpuPercent.toFixed(2),
  // The whole game process's share divided among the tabs, and what each tab past the first adds.
  cpuPerTabManyPercent: +(result.many.cpuPercent / TABS).toFixed(2),
  cpuAddedPerTabPercent: +((result.many.cpuPercent - result.one.cpuPercent) / Math.max(1, TABS - 1)).toFixed(2),
  latencyMinMs: +lat[0].toFixed(1),
  latencyP50Ms: +percentile(lat, 50).toFixed(1),
  latencyP99Ms: +percentile(lat, 99).toFixed(1),
  latencyMaxMs: +lat[lat.length - 1].toFixed(1),
  clicks: lat.length,
  heroRows: result.heroRows,
  damagePanel: result.damagePanel,
};
console.log(JSON.stringify(summary));
const ok = (v, goal) => (v < goal ? 'ok' : 'OVER');
console.log(`1 tab         ${summary.wireKBps} KB/s on the wire (${summary.payloadKBps} KB/s of JSON, ` +
  `${summary.messagesPerSecond} messages/s)  goal < 5  ${ok(summary.wireKBps, 5)}`);
console.log(`1 tab CPU     ${summary.cpuIdlePercent} % of a core, ${summary.cpuNoTabPercent} % without a tab  ` +
  `goal < 2  ${ok(summary.cpuIdlePercent, 2)}`);
console.log(`${TABS} tabs       ${summary.wireKBpsPerTabMany} KB/s per tab; CPU ${summary.cpuManyPercent} % of a core, ` +
  `${summary.cpuPerTabManyPercent} % per tab, ${summary.cpuAddedPerTabPercent} % added by each tab past the first  ` +
  `goal < 2  ${ok(summary.cpuPerTabManyPercent, 2)}`);
console.log(`tap→frame     min ${summary.latencyMinMs} ms, p50 ${summary.latencyP50Ms} ms, p99 ${summary.latencyP99Ms} ms, ` +
  `max ${summary.latencyMaxMs} ms over ${summary.clicks} taps with ${TABS} tabs  goal p99 < 50  ` +
  `${ok(summary.latencyP99Ms, 50)}`);
