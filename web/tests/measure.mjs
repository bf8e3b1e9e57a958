// Measures the web view with a tab open on the main scene while the battle runs, as a player far into
// the game has it: twenty heroes with three skills each on the battle line, automatic taps on, the
// damage panel open. Reports bytes per second on the WebSocket, the game's CPU share, and the time from
// an input to the changed frame reaching the page. Goals: under 5 KB/s, under 2 % of a core, under
// 50 ms at the 99th percentile.
//
//   node web/tests/measure.mjs [--seconds 20] [--clicks 300]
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

const browser = await startBrowser();
const result = {};
try {
  // ---- idle on the main scene, battle running ----
  const dataDir = twentyHeroGame();
  const game = await startGame({ scene: 'SampleScene', dataDir });
  try {
    await new Promise((r) => setTimeout(r, 2000));
    result.cpuNoTabPercent = await cpuShare(game.proc.pid, Math.min(10, SECONDS));
    const page = await openGame(browser, game.url);
    result.heroRows = await page.evaluate(() => {
      const idle = window.__idle;
      const open = idle.model.find('背景/zhandou/载入伤害计算面板');
      if (!open) throw new Error('no damage panel button on the battle screen');
      idle.conn.send({ t: 'click', id: open.id });
      return [...idle.model.nodes.values()].filter((n) => /^juese\d+$/.test(n.n)).length;
    });
    // Payload of the frames the page receives (uncompressed), next to what the wire carried.
    const cdp = await page.context().newCDPSession(page);
    await cdp.send('Network.enable');
    let payload = 0;
    let frames = 0;
    cdp.on('Network.webSocketFrameReceived', (e) => {
      payload += Buffer.byteLength(e.response.payloadData);
      frames++;
    });
    await new Promise((r) => setTimeout(r, 3000)); // past the whole tree and the first screens
    payload = 0;
    frames = 0;
    const wire0 = wireBytes(game.port);
    const w0 = performance.now();
    result.cpuIdlePercent = await cpuShare(game.proc.pid, SECONDS);
    const secs = (performance.now() - w0) / 1000;
    result.wireBytesPerSecond = carried(wire0, wireBytes(game.port)) / secs;
    result.payloadBytesPerSecond = payload / secs;
    result.messagesPerSecond = frames / secs;
    result.treeNodes = await page.evaluate(() => window.__idle.model.nodes.size);
    result.damagePanel = await page.evaluate(() => !!window.__idle.model.find('背景/shanghaijisuan'));
    await page.close();
  } finally {
    await game.stop();
    fs.rmSync(dataDir, { recursive: true, force: true });
  }

  // ---- input to changed frame, on the test scene's counter ----
  let test;
  try {
    test = await startGame({ scene: 'WebTest' });
  } catch (e) {
    if (!/unknown scene/.test(e.message)) throw e;
    console.error('no WebTest scene in this idle-game: latency not measured');
  }
  if (test) try {
    const page = await openGame(browser, test.url);
    result.latencyMs = await page.evaluate(async (clicks) => {
      const idle = window.__idle;
      const button = idle.model.find('WebTest/计数按钮');
      const label = document.querySelector('[data-name="点击次数"] > .w > .tx');
      const times = [];
      for (let i = 0; i < clicks; i++) {
        const changed = new Promise((resolve) => {
          const obs = new MutationObserver(() => {
            obs.disconnect();
            resolve();
          });
          obs.observe(label, { childList: true, subtree: true, characterData: true });
        });
        const t0 = performance.now();
        idle.conn.send({ t: 'click', id: button.id });
        await changed;
        times.push(performance.now() - t0);
        // Presses arrive at random points of the frame, as a player's do.
        await new Promise((r) => setTimeout(r, 5 + Math.random() * 20));
      }
      return times;
    }, CLICKS);
    await page.close();
  } finally {
    await test.stop();
  }
} finally {
  await browser.close();
}

const lat = (result.latencyMs || [NaN]).slice().sort((a, b) => a - b);
const summary = {
  wireKBps: +(result.wireBytesPerSecond / 1024).toFixed(2),
  payloadKBps: +(result.payloadBytesPerSecond / 1024).toFixed(2),
  messagesPerSecond: +result.messagesPerSecond.toFixed(1),
  treeNodes: result.treeNodes,
  cpuIdlePercent: +result.cpuIdlePercent.toFixed(2),
  cpuNoTabPercent: +result.cpuNoTabPercent.toFixed(2),
  latencyP50Ms: +percentile(lat, 50).toFixed(1),
  latencyP99Ms: +percentile(lat, 99).toFixed(1),
  latencyMaxMs: +lat[lat.length - 1].toFixed(1),
  clicks: result.latencyMs ? lat.length : 0,
  heroRows: result.heroRows,
  damagePanel: result.damagePanel,
};
console.log(JSON.stringify(summary));
const ok = (v, goal) => (v < goal ? 'ok' : 'OVER');
console.log(`idle traffic  ${summary.wireKBps} KB/s on the wire (${summary.payloadKBps} KB/s of JSON, ` +
  `${summary.messagesPerSecond} messages/s)  goal < 5  ${ok(summary.wireKBps, 5)}`);
console.log(`idle CPU      ${summary.cpuIdlePercent} % of a core with a tab, ${summary.cpuNoTabPercent} % without  ` +
  `goal < 2  ${ok(summary.cpuIdlePercent, 2)}`);
console.log(`input→frame   p50 ${summary.latencyP50Ms} ms, p99 ${summary.latencyP99Ms} ms, max ${summary.latencyMaxMs} ms ` +
  `over ${summary.clicks} clicks  goal p99 < 50  ${ok(summary.latencyP99Ms, 50)}`);
