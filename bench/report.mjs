// Runs every benchmark and both web view measurements one after another, and prints each figure
// beside its goal with the machine's load at the start and the end, since timed figures depend on it.
// The same table goes to <build>/bench-report.json; each program's own output is kept in
// <build>/bench-report/ for a closer look.
//
//   node bench/report.mjs [--quick] [--only NAME,...]
//
// --quick runs each benchmark briefly (a rough look while working on one); --only runs the named steps
// (save_codec, storage_write, headless_steps, battle_sim, services_load, services_load_pg, web, low_power,
// phone; the last needs the phone build, ./dev build wasm).
// Exit status: 0 when every step ran and gave its figures, short of a goal or not (this is a report,
// not a test); 1 when a step failed to run or a figure is missing; 2 on a bad argument.
import { execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const buildDir = path.resolve(process.env.IDLE_BUILD_DIR || path.join(root, 'build', 'release'));
const logDir = path.join(buildDir, 'bench-report');
const jsonOut = path.join(buildDir, 'bench-report.json');

const argv = process.argv.slice(2);
const quick = argv.includes('--quick');
const onlyAt = argv.indexOf('--only');
const only = onlyAt >= 0 ? (argv[onlyAt + 1] || '').split(',').filter(Boolean) : null;
for (const [i, a] of argv.entries()) {
  if (a === '--quick' || a === '--only' || (i > 0 && argv[i - 1] === '--only')) continue;
  console.error(`unknown argument: ${a}\nusage: node bench/report.mjs [--quick] [--only NAME,...]`);
  process.exit(2);
}

// ---- running one program ---------------------------------------------------------------------------

let running = null; // the child being waited for, ended with the report on Ctrl-C
for (const [sig, status] of [['SIGINT', 130], ['SIGTERM', 143]]) {
  process.on(sig, () => {
    if (running) killGroup(running, 'SIGTERM');
    process.exit(status);
  });
}

// Each step runs in a process group of its own, so that a step that hangs is ended together with the
// game, server or browser it started.
function killGroup(child, signal) {
  try {
    process.kill(-child.pid, signal);
  } catch {
    // already gone
  }
}

function run(name, cmd, args, { cwd = buildDir, env = {}, limitSeconds = 600 } = {}) {
  return new Promise((resolve) => {
    const started = performance.now();
    const child = spawn(cmd, args, {
      cwd,
      env: { ...process.env, ...env },
      stdio: ['ignore', 'pipe', 'pipe'],
      detached: true,
    });
    running = child;
    let stdout = '';
    let stderr = '';
    let timedOut = false;
    child.stdout.on('data', (d) => (stdout += d));
    child.stderr.on('data', (d) => (stderr += d));
    const timer = setTimeout(() => {
      timedOut = true;
      killGroup(child, 'SIGTERM');
      setTimeout(() => killGroup(child, 'SIGKILL'), 5000).unref();
    }, limitSeconds * 1000);
    const finish = (code, signal, spawnError) => {
      clearTimeout(timer);
      running = null;
      fs.writeFileSync(path.join(logDir, `${name}.out`), stdout);
      fs.writeFileSync(path.join(logDir, `${name}.err`), stderr + (spawnError ? `\n${spawnError}\n` : ''));
      resolve({
        code,
        signal,
        timedOut,
        spawnError,
        stdout,
        stderr,
        seconds: (performance.now() - started) / 1000,
      });
    };
    child.on('error', (e) => finish(null, null, e.message));
    child.on('close', (code, signal) => finish(code, signal, null));
  });
}

function failureText(r) {
  if (r.spawnError) return r.spawnError;
  if (r.timedOut) return 'did not finish in time';
  if (r.signal) return `ended by ${r.signal}`;
  // The line that says what went wrong, rather than a stack trace's tail.
  const lines = r.stderr.split('\n').map((l) => l.trim()).filter((l) => l && !/^Node\.js v/.test(l));
  const why = lines.find((l) => /^\w*Error\b/.test(l)) || lines.find((l) => /error/i.test(l)) || lines.pop() || '';
  return `exit status ${r.code}${why ? `: ${why.slice(0, 160)}` : ''}`;
}

// ---- reading the results ---------------------------------------------------------------------------

// Google Benchmark's JSON: the repetitions of each benchmark, errors and aggregates left out.
function benchmarkRuns(stdout) {
  const start = stdout.indexOf('{');
  const end = stdout.lastIndexOf('}');
  if (start < 0 || end < start) throw new Error('no JSON in its output');
  // Google Benchmark writes NaN and inf unquoted (the spread of counters that never vary): not JSON.
  const text = stdout.slice(start, end + 1).replace(/(:\s*)-?(nan|NaN|inf|Infinity)\b/g, '$1null');
  const doc = JSON.parse(text);
  const failed = doc.benchmarks.filter((b) => b.error_occurred);
  if (failed.length) throw new Error(`${failed[0].name}: ${failed[0].error_message}`);
  return doc.benchmarks.filter((b) => (b.run_type || 'iteration') === 'iteration');
}

// The repetitions of one benchmark, picked by its name and argument parts ("BM_X", "30720").
function pick(runs, base, ...parts) {
  const found = runs.filter((b) => {
    const segments = (b.run_name || b.name).split('/');
    return segments[0] === base && parts.every((p) => segments.includes(p));
  });
  if (!found.length) throw new Error(`no result for ${[base, ...parts].join('/')}`);
  return found;
}

const toMicros = { ns: 1e-3, us: 1, ms: 1e3, s: 1e6 };
const micros = (b) => b.real_time * toMicros[b.time_unit];

// The median of the repetitions (the middle one, or the mean of the middle two), and their spread.
function stats(values) {
  const v = values.filter((x) => Number.isFinite(x)).sort((a, b) => a - b);
  if (!v.length) throw new Error('no value measured');
  const mid = v.length >> 1;
  const median = v.length % 2 ? v[mid] : (v[mid - 1] + v[mid]) / 2;
  return { median, min: v[0], max: v[v.length - 1], n: v.length };
}

// The one JSON line a measuring script prints.
function scriptSummary(stdout) {
  const line = stdout.split('\n').find((l) => l.trim().startsWith('{'));
  if (!line) throw new Error('no JSON line in its output');
  return JSON.parse(line);
}

// ---- formatting ------------------------------------------------------------------------------------

function fmt(v, digits) {
  if (v === null || v === undefined || !Number.isFinite(v)) return '–';
  return v.toLocaleString('en-US', { minimumFractionDigits: digits, maximumFractionDigits: digits });
}
// Inside the source tree relative to it, elsewhere in full.
const shortPath = (p) => (p.startsWith(root + path.sep) ? path.relative(root, p) : p);
const spread = (s, digits, unit = '') =>
  s.n > 1 ? `${s.n} runs ${fmt(s.min, digits)}–${fmt(s.max, digits)}${unit}` : '1 run';

// ---- the services' figures -----------------------------------------------------------------------

// Uploads against the raw rate of the same concurrency, and the latencies, for 64 and 512 clients on
// one instance: the median of the repetitions, each held against its own raw rates.
function servicesFigures(runs, db) {
  const rows = [];
  for (const [clients, p99Goal] of [[64, 50], [512, 150]]) {
    const reps = pick(runs, 'BM_CloudSaveLoad', `clients:${clients}`, 'instances:1');
    const ratio = stats(reps.map((b) => b.ratio));
    const up = stats(reps.map((b) => b.uploads_per_s));
    const raw = stats(reps.flatMap((b) => [b.raw_before_per_s, b.raw_after_per_s]));
    const p99 = stats(reps.map((b) => b.p99_upload_ms));
    const errors = reps.reduce((n, b) => n + b.errors, 0);
    rows.push({ figure: `${db}: uploads ÷ best raw writes, ${clients} clients`, value: ratio.median, unit: '×',
      digits: 2, goal: clients === 64 ? ['>=', 0.8] : null,
      note: `${fmt(up.median, 0)}/s vs raw ${fmt(raw.median, 0)}/s (raw ${fmt(raw.min, 0)}–${fmt(raw.max, 0)}); ` +
        `${spread(ratio, 2)}; ${errors} errors` });
    rows.push({ figure: `${db}: upload p99, ${clients} clients`, value: p99.median, unit: 'ms', digits: 1,
      goal: ['<', p99Goal], note: spread(p99, 1, ' ms') });
  }
  return rows;
}

// ---- the steps and their figures -------------------------------------------------------------------

// The cores benchmarks may use on this shared machine: single-threaded measurements run pinned to one
// of them, the rest (services, browser) on all of them. IDLE_BENCH_CORES and IDLE_BENCH_CORE override.
const allowedCores = process.env.IDLE_BENCH_CORES || '2-14';
const pinnedCore = process.env.IDLE_BENCH_CORE || allowedCores.split(/[-,]/)[0];
const hasTaskset = (() => {
  try {
    execFileSync('taskset', ['-c', allowedCores, 'true']);
    return true;
  } catch {
    return false;
  }
})();
const pinned = (cores, [cmd, args]) => (hasTaskset ? ['taskset', ['-c', cores, cmd, ...args]] : [cmd, args]);

const reps = (n) => [`--benchmark_repetitions=${quick ? 1 : n}`, `--benchmark_min_time=${quick ? 0.1 : 0.5}`];
const bench = (name) => path.join(buildDir, 'bench', `bench_${name}`);

// Each figure: what it is, its unit and digits, the goal (null when none was set), and how to read it
// from the step's output. `value` is compared with the goal unrounded.
const steps = [
  {
    name: 'save_codec',
    cmd: () => [bench('save_codec'), ['--benchmark_format=json', ...reps(5)]],
    figures: (out) => {
      const runs = benchmarkRuns(out);
      const enc = stats(pick(runs, 'BM_EncodeSave').map(micros));
      const dec = stats(pick(runs, 'BM_DecodeSaveWithValidation').map(micros));
      const kb = pick(runs, 'BM_EncodeSave')[0].file_bytes / 1000;
      return [
        { figure: 'save encode, full record', value: enc.median, unit: 'µs', digits: 1, goal: ['<=', 100],
          note: `${fmt(kb, 1)} KB; ${spread(enc, 1)}` },
        { figure: 'save decode with validation', value: dec.median, unit: 'µs', digits: 1, goal: ['<=', 150],
          note: spread(dec, 1) },
      ];
    },
  },
  {
    name: 'storage_write',
    // On the build folder's disk: a tmpfs would make every fsync free.
    cmd: () => [bench('storage_write'), ['--benchmark_format=json', ...reps(5)]],
    figures: (out) => {
      const runs = benchmarkRuns(out);
      return [30720, 102400].map((size) => {
        const pairs = pick(runs, 'BM_CrashSafeOverRawRatio', String(size));
        const ratio = stats(pairs.map((b) => b.ratio));
        const safe = stats(pairs.map((b) => b.safe_us));
        const raw = stats(pairs.map((b) => b.raw_us));
        return {
          figure: `crash-safe write ÷ raw durable write, ${size / 1024} KB`, value: ratio.median, unit: '×',
          digits: 2, goal: ['<=', 1.2],
          note: `${fmt(safe.median, 0)} µs vs ${fmt(raw.median, 0)} µs; ${spread(ratio, 2)}`,
        };
      });
    },
  },
  {
    name: 'headless_steps',
    cmd: () => [bench('headless_steps'), ['--benchmark_format=json', ...reps(3)]],
    figures: (out) => {
      const runs = benchmarkRuns(out);
      const driver = pick(runs, 'BM_DriverSteps', '1510');
      const rate = stats(driver.map((b) => b.steps_per_s));
      const times = stats(driver.map((b) => b.sim_s_per_s));
      const bare = stats(pick(runs, 'BM_EngineStepsNoSave', '1510').map((b) => b.steps_per_s));
      return [
        { figure: 'headless fixed steps through the driver', value: rate.median, unit: 'steps/s', digits: 0,
          goal: null,
          note: `${fmt(times.median, 0)}× real time; engine without autosave ${fmt(bare.median, 0)} steps/s; ` +
            spread(rate, 0) },
      ];
    },
  },
  {
    name: 'battle_sim',
    // Each variant sets its own minimum time; the repetitions of all of them interleave, so that the
    // machine's load moves every figure and the ceiling beside it alike.
    cmd: () => [bench('battle_sim'), ['--benchmark_format=json', `--benchmark_repetitions=${quick ? 1 : 3}`,
      '--benchmark_enable_random_interleaving=true',
      ...(quick ? ['--benchmark_filter=variant:(0|7)/|BM_ToyLoop'] : [])]],
    figures: (out) => {
      const runs = benchmarkRuns(out);
      const variant = (v) => stats(pick(runs, 'BM_BattleSimulation', `variant:${v}`).map((b) => b.sim_s_per_s));
      const has = (v) => runs.some((b) => (b.run_name || b.name).split('/').includes(`variant:${v}`));
      const full = variant(0);
      const scripted = variant(7);
      const toy = stats(pick(runs, 'BM_ToyLoop').map((b) => b.sim_s_per_s));
      const others = [[1, 'no autosave'], [2, 'low power'], [3, 'no damage panel'], [4, 'no upgrade panel'],
        [5, 'none of these']]
        .filter(([v]) => has(v))
        .map(([v, what]) => `${what} ${fmt(variant(v).median, 0)}`);
      const rows = [
        { figure: 'battle simulation, whole main scene, memory file system', value: full.median, unit: 'sim s/s',
          digits: 0, goal: ['>=', 20000], note: [spread(full, 0), ...others].join('; ') },
        { figure: 'battle simulation through the driver, real disk, scripted-run setting', value: scripted.median,
          unit: 'sim s/s', digits: 0, goal: ['>=', 10000], note: spread(scripted, 0) },
      ];
      if (has(6)) {
        const disk = variant(6);
        rows.push({ figure: 'battle simulation, real disk, every autosave durable', value: disk.median,
          unit: 'sim s/s', digits: 0, goal: null, note: spread(disk, 0) });
      }
      if (has(8)) {
        const idle = variant(8);
        rows.push({ figure: 'whole main scene with 1000 more nodes without work ÷ without them', value:
          idle.median / full.median, unit: '×', digits: 2, goal: ['>=', 0.9],
          note: `${fmt(idle.median, 0)} sim s/s; ${spread(idle, 0)}` });
      }
      rows.push({ figure: 'toy loop of the same arithmetic ÷ whole main scene', value: toy.median / full.median,
        unit: '×', digits: 1, goal: ['<=', 30],
        note: `toy loop ${fmt(toy.median, 0)} sim s/s; ${spread(toy, 0)}` });
      return rows;
    },
  },
  {
    name: 'services_load',
    onCores: true,
    // Each run is a whole load test (up to 20 s) between two raw-rate measurements of the same
    // concurrency; the repetitions interleave the client counts.
    cmd: () => [bench('services_load'), ['--benchmark_format=json', `--benchmark_repetitions=${quick ? 1 : 3}`,
      '--benchmark_enable_random_interleaving=true']],
    figures: (out) => servicesFigures(benchmarkRuns(out), 'SQLite'),
  },
  {
    name: 'services_load_pg',
    onCores: true,
    // A throwaway PostgreSQL cluster (the one the service tests use), one instance and two on it.
    cmd: () => ['bash', ['-c', `set -e; read -r dir port < <("${path.join(root, 'tests', 'services', 'pg_cluster.sh')}" start)
      trap '"${path.join(root, 'tests', 'services', 'pg_cluster.sh')}" stop "$dir"' EXIT
      IDLE_BENCH_STORAGE_URL="postgresql://idle@127.0.0.1:$port/idle" "$0" "$@"`,
    bench('services_load'), '--benchmark_format=json', `--benchmark_repetitions=${quick ? 1 : 2}`,
    '--benchmark_enable_random_interleaving=true']],
    figures: (out) => {
      const runs = benchmarkRuns(out);
      const rows = servicesFigures(runs, 'PostgreSQL');
      for (const clients of [64, 512]) {
        const rate = (n) => stats(pick(runs, 'BM_CloudSaveLoad', `clients:${clients}`, `instances:${n}`)
          .map((b) => b.uploads_per_s));
        const one = rate(1);
        const two = rate(2);
        rows.push({ figure: `PostgreSQL: a second instance's added upload rate, ${clients} clients`,
          value: (two.median / one.median - 1) * 100, unit: '%', digits: 0, goal: ['>=', 70],
          note: `${fmt(one.median, 0)}/s on one, ${fmt(two.median, 0)}/s on two` });
      }
      return rows;
    },
  },
  {
    name: 'web',
    onCores: true,
    cmd: () => [process.execPath, [path.join(root, 'web', 'tests', 'measure.mjs'),
      '--seconds', quick ? '5' : '20', '--clicks', quick ? '50' : '300']],
    env: { IDLE_BUILD_DIR: buildDir },
    figures: (out) => {
      const s = scriptSummary(out);
      const many = `${s.tabs} tabs`;
      return [
        { figure: 'web view traffic, one tab, 20 heroes, automatic taps, damage panel', value: s.wireKBps,
          unit: 'KB/s', digits: 2, goal: ['<', 5],
          note: `${fmt(s.payloadKBps, 2)} KB/s of JSON, ${fmt(s.messagesPerSecond, 1)} messages/s, ` +
            `${s.treeNodes} nodes${s.damagePanel ? '' : '; the damage panel did not open'}` },
        { figure: `web view traffic per tab, ${many}`, value: s.wireKBpsPerTabMany, unit: 'KB/s', digits: 2,
          goal: ['<', 5] },
        { figure: 'game CPU with one tab open', value: s.cpuIdlePercent, unit: '% of a core', digits: 2,
          goal: ['<', 2], note: `${fmt(s.cpuNoTabPercent, 2)} % with no tab` },
        { figure: `game CPU per tab, ${many}`, value: s.cpuPerTabManyPercent, unit: '% of a core', digits: 2,
          goal: ['<', 2],
          note: `${fmt(s.cpuManyPercent, 2)} % in all; each tab past the first adds ${fmt(s.cpuAddedPerTabPercent, 2)} %` },
        { figure: `tap to changed frame p99, ${many}`, value: s.latencyP99Ms ?? NaN, unit: 'ms', digits: 1,
          goal: ['<', 50],
          note: s.clicks ? `min ${fmt(s.latencyMinMs, 1)} ms, p50 ${fmt(s.latencyP50Ms, 1)} ms, ` +
            `max ${fmt(s.latencyMaxMs, 1)} ms, ${s.clicks} taps` : 'not measured' },
      ];
    },
  },
  {
    name: 'low_power',
    onCores: true,
    cmd: () => [process.execPath, [path.join(root, 'tests', 'shell', 'measure_low_power.mjs'), buildDir,
      '--seconds', quick ? '5' : '20']],
    // It exits 1 when a cut is short of half: that is a figure, not a failure, once its line is out.
    shortExitOk: true,
    figures: (out) => {
      const s = scriptSummary(out);
      return [
        { figure: 'low power: game CPU cut', value: s.cpuCut * 100, unit: '%', digits: 0, goal: ['>=', 50],
          note: `${fmt(s.normal.cpuPercent, 2)} % → ${fmt(s.lowPower.cpuPercent, 2)} % of a core` },
        { figure: 'low power: web view traffic cut', value: s.bytesCut * 100, unit: '%', digits: 0,
          goal: ['>=', 50],
          note: `${fmt(s.normal.bytesPerSecond, 0)} → ${fmt(s.lowPower.bytesPerSecond, 0)} B/s, ` +
            `${fmt(s.normal.messagesPerSecond, 1)} → ${fmt(s.lowPower.messagesPerSecond, 1)} messages/s` },
      ];
    },
  },
  {
    name: 'phone',
    onCores: true,
    cmd: () => [process.execPath, [path.join(root, 'bench', 'phone.mjs'), buildDir, path.join(root, 'build', 'wasm')]],
    env: { IDLE_BENCH_TAB_SECONDS: quick ? '5' : '20' },
    figures: (out) => {
      const s = scriptSummary(out);
      return [
        { figure: 'phone build: simulation against native', value: s.wasmStepsPerSecond / s.nativeStepsPerSecond,
          unit: '×', digits: 2, goal: ['>=', 0.5],
          note: `${fmt(s.wasmStepsPerSecond, 0)} vs ${fmt(s.nativeStepsPerSecond, 0)} steps per CPU second` },
        { figure: 'phone build: first visit, compressed', value: s.firstVisitBytes / 1e6, unit: 'MB', digits: 2,
          goal: ['<=', 3] },
        { figure: 'phone build: first frame, cold cache', value: s.firstFrameMs, unit: 'ms', digits: 0,
          goal: ['<=', 1500] },
        { figure: 'phone build: tab CPU, battle on screen', value: s.tabCpuPercent, unit: '% of a core',
          digits: 2, goal: ['<', 3],
          note: `the page's processes ${fmt(s.tabPagePercent, 2)} %, sound ${fmt(s.tabSoundPercent, 2)} %` },
        { figure: 'phone build: tab CPU, low power', value: s.tabCpuLowPowerPercent, unit: '% of a core',
          digits: 2, goal: ['<', 1],
          note: `the page's processes ${fmt(s.tabPageLowPowerPercent, 2)} %, sound ${fmt(s.tabSoundLowPowerPercent, 2)} %` },
      ];
    },
  },
];

if (only) {
  if (!only.length) {
    console.error('--only needs step names separated by commas');
    process.exit(2);
  }
  const unknown = only.filter((n) => !steps.some((s) => s.name === n));
  if (unknown.length) {
    console.error(`unknown step: ${unknown.join(', ')} (steps: ${steps.map((s) => s.name).join(', ')})`);
    process.exit(2);
  }
}

const meets = ([op, limit], v) => ({ '<': v < limit, '<=': v <= limit, '>=': v >= limit, '>': v > limit })[op];
const opText = { '<': '<', '<=': '≤', '>=': '≥', '>': '>' };

// ---- the run ---------------------------------------------------------------------------------------

fs.mkdirSync(logDir, { recursive: true });
const load = () => os.loadavg().map((x) => +x.toFixed(2));
const cpus = os.cpus();
const machine = {
  cores: cpus.length,
  cpu: cpus[0]?.model?.trim() || 'unknown',
  commit: (() => {
    try {
      return execFileSync('git', ['-C', root, 'rev-parse', '--short', 'HEAD'], { encoding: 'utf8' }).trim();
    } catch {
      return null;
    }
  })(),
  loadAtStart: load(),
  started: new Date().toISOString(),
  quick,
};
const selected = steps.filter((s) => !only || only.includes(s.name));
const table = [];
const ranSteps = [];
let failures = 0;
const t0 = performance.now();

for (const [i, step] of selected.entries()) {
  const [cmd, args] = pinned(step.onCores ? allowedCores : pinnedCore, step.cmd());
  const loadBefore = load()[0];
  process.stderr.write(`[${i + 1}/${selected.length}] ${step.name} … `);
  const r = await run(step.name, cmd, args, { env: step.env });
  let rows;
  let error = null;
  const exitedOk = r.code === 0 || (step.shortExitOk && r.code === 1);
  if (exitedOk) {
    try {
      rows = step.figures(r.stdout);
    } catch (e) {
      // A script that stopped with 1 before its line went out failed to run.
      error = r.code === 0 ? `unreadable output: ${e.message}` : failureText(r);
    }
  } else {
    error = failureText(r);
  }
  process.stderr.write(`${error ? 'FAILED' : 'done'} in ${Math.round(r.seconds)} s\n`);
  if (error) {
    failures++;
    process.stderr.write(`  ${error} (output in ${shortPath(path.join(logDir, step.name))}.err)\n`);
    table.push({ step: step.name, figure: `${step.name} did not run`, value: null, unit: '', limit: null,
      status: 'failed', note: error });
  } else {
    for (const row of rows) {
      let status;
      if (!Number.isFinite(row.value)) {
        status = 'failed';
        failures++;
      } else if (!row.goal) {
        status = '–';
      } else {
        status = meets(row.goal, row.value) ? 'ok' : 'short';
      }
      table.push({
        step: step.name,
        figure: row.figure,
        value: Number.isFinite(row.value) ? row.value : null,
        shown: fmt(row.value, row.digits),
        unit: row.unit,
        limit: row.goal ? { op: row.goal[0], value: row.goal[1] } : null,
        status,
        note: row.note,
      });
    }
  }
  ranSteps.push({ name: step.name, seconds: +r.seconds.toFixed(1), loadAtStart: loadBefore, error });
}

machine.loadAtEnd = load();
machine.finished = new Date().toISOString();
machine.seconds = +((performance.now() - t0) / 1000).toFixed(1);

// ---- the table -------------------------------------------------------------------------------------

const lines = table.map((row) => [
  row.figure,
  row.value === null ? '–' : `${row.shown} ${row.unit}`,
  row.limit
    ? `${opText[row.limit.op]} ${row.limit.value.toLocaleString('en-US')} ${row.unit}`
    : row.status === 'failed' ? '–' : 'no goal set',
  row.status,
  row.note || '',
]);
const head = ['figure', 'measured', 'limit', 'status', 'notes'];
const width = head.map((h, c) => Math.max(h.length, ...lines.map((l) => [...l[c]].length)));
const pad = (text, c, right) => {
  const fill = ' '.repeat(width[c] - [...text].length);
  return right ? fill + text : text + fill;
};
const print = (cells) =>
  console.log(cells.map((t, c) => (c === cells.length - 1 ? t : pad(t, c, c === 1 || c === 2))).join('  ').trimEnd());
print(head);
print(width.slice(0, -1).map((w) => '-'.repeat(w)).concat('-----'));
for (const l of lines) print(l);
const minutes = Math.floor(machine.seconds / 60);
console.log(
  `\nmachine: ${machine.cores} cores (${machine.cpu}); load average ${machine.loadAtStart.join(' ')} at the start, ` +
    `${machine.loadAtEnd.join(' ')} at the end (1, 5, 15 min); took ${minutes} min ${Math.round(machine.seconds % 60)} s` +
    (quick ? '; quick run' : ''),
);
const short = table.filter((r) => r.status === 'short').length;
console.log(
  `${table.filter((r) => r.status === 'ok').length} ok, ${short} short, ${failures} failed` +
    ` — written to ${shortPath(jsonOut)}`,
);

fs.writeFileSync(
  jsonOut,
  JSON.stringify({ machine, steps: ranSteps, figures: table.map(({ shown, ...row }) => row) }, null, 2) + '\n',
);
process.exitCode = failures ? 1 : 0;
