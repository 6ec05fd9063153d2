// Starts the real program on the last signed-in profile of a kept ./measure run, in turns with
// and without the core's head start, and prints launch to rows painted, CPU launch to settled
// and idle PSS. Run by ./startup_figures, which provides the display and the keyring.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';

import { pause, poll, processTree } from '../process_tree.mjs';
import { ROWS_PAINTED, traceSteps } from './startup_trace.mjs';

const work = process.env.BENCH_WORK;
const programs = process.env.PROGRAMS.split(':').filter(Boolean);
const runs = Number(process.env.RUNS ?? 5);
const variants = (process.env.HEAD_START ?? 'on,off').split(',');
const CLOCK_TICKS = 100;
const QUIET_SHARE = 0.05; // of one core, per second
const QUIET_SECONDS = 5;
const TIMEOUT_MS = 180_000;

// The profile of the last sign-in: the one the warm starts of ./measure used.
const profile = fs.readdirSync(work).filter((name) => /^profile-\d+$/.test(name)).sort((a, b) => Number(a.slice(8)) - Number(b.slice(8))).pop();
if (!profile) throw new Error(`no signed-in profile in ${work}`);
for (const [variable, folder] of [['XDG_DATA_HOME', 'data'], ['XDG_CACHE_HOME', 'cache'], ['XDG_CONFIG_HOME', 'config']]) {
  process.env[variable] = path.join(work, profile, folder);
}
const note = path.join(process.env.XDG_DATA_HOME, 'org.halvorsine.desktop', 'last-restore.json');

function nameOf(pid) {
  try { return fs.readFileSync(`/proc/${pid}/comm`, 'utf8').trim(); } catch { return '?'; }
}

/** CPU seconds the tree has used, reaped children included. */
function treeCpu(pid) {
  let seconds = 0;
  for (const member of processTree(pid)) {
    try {
      const stat = fs.readFileSync(`/proc/${member}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      seconds += [11, 12, 13, 14].reduce((sum, i) => sum + Number(fields[i]), 0) / CLOCK_TICKS;
    } catch { /* ended */ }
  }
  return seconds;
}

function treePss(pid) {
  return processTree(pid).map((member) => {
    try {
      const rollup = fs.readFileSync(`/proc/${member}/smaps_rollup`, 'utf8');
      return { name: nameOf(member), kib: Number(/^Pss:\s+(\d+) kB/m.exec(rollup)?.[1] ?? 0) };
    } catch { return null; }
  }).filter(Boolean);
}

const alive = (pid) => fs.existsSync(`/proc/${pid}`);

async function start(program, headStart, label) {
  // The note exists after any earlier start; without the head start it goes first.
  if (!headStart) fs.rmSync(note, { force: true });
  const logPath = path.join(work, `startup-figures-${label}.log`);
  const log = fs.openSync(logPath, 'w');
  const startedAt = Date.now();
  const child = spawn(program, [], { stdio: ['ignore', log, log], env: { ...process.env, HALVORSINE_STARTUP_TRACE: '1' } });
  try {
    let steps = new Map();
    await poll(() => (steps = traceSteps(fs.readFileSync(logPath, 'utf8'))).has(ROWS_PAINTED), TIMEOUT_MS, 'the rows painted');
    const painted = steps.get(ROWS_PAINTED).wall - startedAt;
    // Settled: the tree has used less than QUIET_SHARE of a core in each of QUIET_SECONDS
    // seconds; the reading at the start of that stretch counts.
    const readings = [treeCpu(child.pid)];
    const deadline = Date.now() + TIMEOUT_MS;
    for (;;) {
      await pause(1000);
      readings.push(treeCpu(child.pid));
      const recent = readings.slice(-(QUIET_SECONDS + 1));
      if (recent.length === QUIET_SECONDS + 1 && recent.every((r, i) => i === 0 || r - recent[i - 1] < QUIET_SHARE)) break;
      if (Date.now() > deadline) throw new Error('the tree never settled');
    }
    const cpu = readings[readings.length - QUIET_SECONDS - 1];
    const pss = treePss(child.pid);
    return { painted, cpu, pss, steps };
  } finally {
    const tree = processTree(child.pid);
    child.kill('SIGTERM');
    await poll(() => tree.every((pid) => !alive(pid)), 15_000, 'the program to end').catch(() => {
      for (const pid of tree.filter(alive)) process.kill(pid, 'SIGKILL');
    });
    fs.closeSync(log);
  }
}

const stats = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  return { min: sorted[0], median: sorted[Math.floor(sorted.length / 2)], max: sorted[sorted.length - 1] };
};
const line = (label, values, format) => {
  const { min, median, max } = stats(values);
  console.log(`  ${label}: min ${format(min)}, median ${format(median)}, max ${format(max)} (${values.length} runs)`);
};
const ms = (v) => `${v.toFixed(0)} ms`;
const cpuS = (v) => `${v.toFixed(2)} CPU-s`;
const mib = (kib) => `${(kib / 1024).toFixed(1)} MiB`;

const results = new Map();
// One warm-up start, not counted: the first start after the profile was made fills caches.
await start(programs[0], true, 'warm-up');
for (let run = 0; run < runs; run++) {
  for (const program of programs) {
    for (const variant of variants) {
      const key = `${program} (head start ${variant})`;
      const result = await start(program, variant === 'on', `${run + 1}-${path.basename(program)}-${variant}`);
      if (!results.has(key)) results.set(key, []);
      results.get(key).push(result);
      console.log(`${key} ${run + 1}: rows painted ${ms(result.painted)}, CPU to settled ${cpuS(result.cpu)}, idle PSS ${mib(result.pss.reduce((s, p) => s + p.kib, 0))}`);
    }
  }
}

console.log(`\nfigures (${runs} interleaved runs each):`);
for (const [key, list] of results) {
  console.log(key);
  line('launch to the room list rows painted', list.map((r) => r.painted), ms);
  line('CPU, launch to settled, whole tree', list.map((r) => r.cpu), cpuS);
  line('idle PSS, whole tree', list.map((r) => r.pss.reduce((s, p) => s + p.kib, 0)), mib);
  const names = [...new Set(list.flatMap((r) => r.pss.map((p) => p.name)))];
  console.log(`  per process (median): ${names.map((name) => `${name} ${mib(stats(list.map((r) => r.pss.filter((p) => p.name === name).reduce((s, p) => s + p.kib, 0))).median)}`).join(', ')}`);
  const steps = [...new Set(list.flatMap((r) => [...r.steps.keys()]))]
    .map((name) => ({ name, median: stats(list.map((r) => r.steps.get(name)?.sinceStart).filter((v) => v !== undefined)).median }))
    .sort((a, b) => a.median - b.median);
  console.log('  steps (median ms since the process started):');
  for (const step of steps) console.log(`    ${step.median.toFixed(0).padStart(6)}  ${step.name}`);
}
