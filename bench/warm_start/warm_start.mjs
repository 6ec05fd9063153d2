// Measures the figures of a large account in the real shell: SIGN_INS (default 5) fresh
// sign-ins through the welcome screen, each on a new profile, taking the initial sync's server
// time and response size (at a recording proxy between the shell and the homeserver), the CPU
// the process tree and WebKit's web process spend from sign-in to idle, and the tree's idle
// PSS; then LAUNCHES (default 5) launches on the last profile with the session restored, taking
// the time from starting the shell to the room list drawn with its rows and the tree's idle PSS
// with the list drawn; after each, a start of the real program without the driver, to the
// page's mark of the rows painted; both with the start-up trace, whose steps are printed as
// medians. After each warm start, in the same session: the CPU from the launch to the list
// settled, then the big room's figures (room_figures.mjs), with the steps of its opening from
// the trace. Prints each figure as min/median/max. Run by ./measure, which provides
// the display, the D-Bus session with a keyring, the homeserver and the seeded user.
import { spawn, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

import { pause, poll, processTree } from '../process_tree.mjs';
import { clickToLastMessages, enterToDrawn, findRoomByName, scrollUpTo, sendAsUser } from './room_figures.mjs';
import { ROWS_PAINTED, traceSteps } from './startup_trace.mjs';
import { startSyncProxy } from './sync_proxy.mjs';

const e2eShell = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../tests/e2e-shell');
const { remote } = await import(pathToFileURL(path.join(e2eShell, 'node_modules/webdriverio/build/node.js')));
const { artifacts, freePort, shellBinary, shellPids, startShellSession, waitForPort } = await import(path.join(e2eShell, 'shell_session.mjs'));

// The shell signs in through the proxy: the sign-in helpers read the homeserver's address from
// the state file, so they get a copy that names the proxy.
const server = JSON.parse(fs.readFileSync(process.env.HALVORSINE_HOMESERVER_STATE, 'utf8'));
const proxy = await startSyncProxy(server.base_url);
const proxiedState = path.join(process.env.BENCH_WORK, 'proxied-homeserver.json');
fs.writeFileSync(proxiedState, JSON.stringify({ ...server, base_url: proxy.address }), { mode: 0o600 });
process.env.HALVORSINE_HOMESERVER_STATE = proxiedState;
const { saveScreenshot, signInThroughWelcome } = await import(path.join(e2eShell, 'shell_sign_in.mjs'));

const signIns = Number(process.env.SIGN_INS ?? 5);
const launches = Number(process.env.LAUNCHES ?? 5);
const realShell = process.env.HALVORSINE_REAL_SHELL;
// A real program of another build (named by the same file name, so that it finds the same web
// view data), started after each start of the real program: a before/after comparison in turns.
const compareShell = process.env.HALVORSINE_COMPARE_SHELL;
// The shells measured, in turns: this build's test shell and, with HALVORSINE_COMPARE_E2E_SHELL
// naming another build's, that one (each sign-in and each warm start is taken with both, one
// after the other, so that both see the same machine; each has profiles of its own).
const builds = [
  { key: 'this', label: 'this build', binary: shellBinary },
  ...(process.env.HALVORSINE_COMPARE_E2E_SHELL ? [{ key: 'compared', label: `compared build (${process.env.HALVORSINE_COMPARE_E2E_SHELL})`, binary: process.env.HALVORSINE_COMPARE_E2E_SHELL }] : []),
];
const rooms = Number(process.env.BENCH_ROOMS);
const user = JSON.parse(process.env.BENCH_USER);
const SYNC_TIMEOUT_MS = 900_000;
const IDLE_TIMEOUT_MS = 180_000;
const LAUNCH_TIMEOUT_MS = 180_000;
// The tree counts as idle once it has used less than this share of one core for IDLE_SECONDS
// seconds in a row.
const IDLE_SHARE = 0.05;
const IDLE_SECONDS = 5;
const CLOCK_TICKS = 100;
const WEB_PROCESS = 'WebKitWebProces'; // the kernel keeps 15 characters of a process's name
// The room the room figures open: seeded with BIG_ROOM_MESSAGES messages, "Message N in bench
// room 1"; ECHOES own messages are sent in it after each warm start, then it is scrolled up
// SCROLL_MESSAGES messages.
const BIG_ROOM = 'Bench big room';
const BIG_ROOM_MESSAGES = Number(process.env.BIG_ROOM_MESSAGES ?? 2000);
const ECHOES = Number(process.env.ECHOES ?? 3);
const SCROLL_MESSAGES = 500;

const ROW = '.hv-room-list [role="option"][data-room-id]';

/** How many rooms the drawn list holds: the list is virtualised, so the rows' container is as
 * tall as all of them while only the visible ones exist. */
function listedRooms(browser) {
  return browser.execute((row) => {
    const first = document.querySelector(row)?.closest('.hv-room-list-slot');
    const all = document.querySelector('.hv-room-list-rows');
    if (!first || !all) return 0;
    return Math.floor(all.getBoundingClientRect().height / first.getBoundingClientRect().height);
  }, ROW);
}

const treeOf = (driver) => shellPids(driver).flatMap(processTree);

function nameOf(pid) {
  return fs.readFileSync(`/proc/${pid}/comm`, 'utf8').trim();
}

function pssOf(pid) {
  try {
    const rollup = fs.readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8');
    return { pid, name: nameOf(pid), kib: Number(/^Pss:\s+(\d+) kB/m.exec(rollup)?.[1] ?? 0) };
  } catch {
    return null;
  }
}

/** CPU seconds each process of the tree has used, its reaped children's included. */
function cpuOf(pid) {
  try {
    const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
    // The name in parentheses may hold spaces: the fields after it are counted from its end.
    const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    const ticks = [11, 12, 13, 14].reduce((sum, i) => sum + Number(fields[i]), 0);
    return { pid, name: nameOf(pid), seconds: ticks / CLOCK_TICKS };
  } catch {
    return null;
  }
}

function treeCpu(driver) {
  const cpu = treeOf(driver).map(cpuOf).filter(Boolean);
  return {
    total: cpu.reduce((sum, p) => sum + p.seconds, 0),
    web: cpu.filter((p) => p.name === WEB_PROCESS).reduce((sum, p) => sum + p.seconds, 0),
  };
}

const totalKib = (tree) => tree.reduce((sum, p) => sum + p.kib, 0);

/** With BENCH_SMAPS set, keeps each process's memory map at idle in the artifacts folder, and
 * for the shell process also the allocator's own account (read through gdb, when present). */
function dumpMemory(tree, label) {
  if (!process.env.BENCH_SMAPS) return;
  const dir = path.join(artifacts, 'memory');
  fs.mkdirSync(dir, { recursive: true });
  for (const { pid, name } of tree) {
    try {
      fs.writeFileSync(path.join(dir, `${label}-${name}-${pid}.smaps`), fs.readFileSync(`/proc/${pid}/smaps`));
    } catch { /* the process ended */ }
    if (!name.startsWith('halvorsine')) continue;
    const out = path.join(dir, `${label}-${name}-${pid}.malloc.xml`);
    spawnSync('gdb', ['-p', String(pid), '-batch', '-nx',
      '-ex', `set $f = (void *) fopen("${out}", "w")`,
      '-ex', 'call (int) malloc_info(0, $f)',
      '-ex', 'call (int) fclose($f)'], { stdio: 'ignore', timeout: 60_000 });
    if (!process.env.BENCH_TRIM) continue;
    // What a trim at this point would still give back: the PSS before and after one.
    const before = pssOf(pid)?.kib;
    spawnSync('gdb', ['-p', String(pid), '-batch', '-nx', '-ex', 'call (int) malloc_trim(0)'], { stdio: 'ignore', timeout: 60_000 });
    fs.writeFileSync(`${out}.trim`, `PSS before a trim ${before} KiB, after ${pssOf(pid)?.kib} KiB\n`);
  }
}

/** Reads the tree's PSS once a second until the total has stayed within 1% for five reads. */
async function idlePss(driver, label = 'idle') {
  const totals = [];
  let tree = [];
  await poll(async () => {
    tree = treeOf(driver).map(pssOf).filter(Boolean);
    totals.push(totalKib(tree));
    await pause(750);
    const recent = totals.slice(-5);
    return recent.length === 5 && Math.max(...recent) - Math.min(...recent) <= Math.max(...recent) * 0.01;
  }, 120_000, 'the PSS to settle');
  dumpMemory(tree, label);
  return tree;
}

/** Samples the tree's CPU once a second until it has been quiet for IDLE_SECONDS; answers the
 * reading at the start of that quiet stretch, and whether the tree got there at all. */
async function cpuAtIdle(driver) {
  const deadline = Date.now() + IDLE_TIMEOUT_MS;
  const readings = [treeCpu(driver)];
  for (;;) {
    await pause(1000);
    readings.push(treeCpu(driver));
    const recent = readings.slice(-(IDLE_SECONDS + 1));
    if (recent.length === IDLE_SECONDS + 1 && recent.every((r, i) => i === 0 || r.total - recent[i - 1].total < IDLE_SHARE)) {
      return { ...recent[0], idle: true };
    }
    if (Date.now() > deadline) return { ...readings[readings.length - 1], idle: false };
  }
}

/** Waits until the tree has used less than IDLE_SHARE of a core over one second (at most 15 s):
 * a short quiet between steps that are measured apart. */
async function quiet(driver) {
  let previous = treeCpu(driver).total;
  await poll(async () => {
    await pause(1000);
    const now = treeCpu(driver).total;
    const calm = now - previous < IDLE_SHARE;
    previous = now;
    return calm;
  }, 15_000, 'a quiet second').catch(() => {});
}

const alive = (pid) => fs.existsSync(`/proc/${pid}`);

/** Ends a session and waits until its shell has quit: a shell still quitting when the next one
 * starts would take that start over as a second instance. One that does not quit in time is
 * asked to end. */
async function stopAndWait({ driver, stop }) {
  const pids = shellPids(driver);
  await stop();
  try {
    await poll(() => pids.every((pid) => !alive(pid)), 15_000, 'the shell to quit');
  } catch {
    for (const pid of pids.filter(alive)) process.kill(pid, 'SIGTERM');
    await poll(() => pids.every((pid) => !alive(pid)), 10_000, 'the shell to end');
  }
}

/** A fresh profile for the shell's next start: the data, cache and configuration folders. */
function freshProfile(name) {
  const root = path.join(process.env.BENCH_WORK, name);
  for (const [variable, folder] of [['XDG_DATA_HOME', 'data'], ['XDG_CACHE_HOME', 'cache'], ['XDG_CONFIG_HOME', 'config']]) {
    process.env[variable] = path.join(root, folder);
    fs.mkdirSync(process.env[variable], { recursive: true });
  }
}

const profileOf = (build, index) => `profile-${build.key}-${index}`;

async function signInAndSync(index, build) {
  freshProfile(profileOf(build, index));
  const session = await startShellSession({ binary: build.binary });
  const { browser, driver } = session;
  try {
    await browser.url('halvorsine://app/welcome');
    // The floor: what the tree holds with nothing but the welcome screen, read once.
    const welcome = index === 0 ? await idlePss(driver) : null;
    const before = treeCpu(driver);
    const signInAt = performance.now();
    try {
      await signInThroughWelcome(browser, user);
    } catch (error) {
      // On a busy machine the first sync of a large account can outlast the sign-in helper's
      // wait for the signed-in frame: the bench waits as long as it waits for the sync.
      console.error(`the sign-in took longer than its helper waits; waiting on: ${error.message.split('\n')[0]}`);
      await browser.$('.hv-user-panel-id').waitForExist({ timeout: SYNC_TIMEOUT_MS });
      await browser.$('.hv-loading-view').waitForExist({ reverse: true, timeout: SYNC_TIMEOUT_MS });
    }
    await poll(async () => (await listedRooms(browser)) >= rooms, SYNC_TIMEOUT_MS, `${rooms} rooms in the list`);
    const listedAt = performance.now();
    const atIdle = await cpuAtIdle(driver);
    const tree = await idlePss(driver, `signed-in-${index + 1}`);
    const sync = proxy.syncs.find((s) => s.initial && s.startedAt >= signInAt);
    const run = {
      listedMs: listedAt - signInAt,
      cpu: atIdle.total - before.total,
      webCpu: atIdle.web - before.web,
      idle: atIdle.idle,
      tree,
      sync,
      welcome,
    };
    console.log(
      `${build.key} sign-in ${index + 1}: all ${rooms} rooms listed after ${(run.listedMs / 1000).toFixed(1)} s; ` +
        `CPU to idle ${run.cpu.toFixed(1)} s (web process ${run.webCpu.toFixed(1)} s)${run.idle ? '' : ' [never idle: the reading at the time-out]'}; ` +
        `idle PSS ${mib(totalKib(tree))}; ` +
        (sync ? `initial sync: server ${(sync.serverMs / 1000).toFixed(1)} s, ${mb(sync.bytes)} (${mb(sync.wireBytes)} on the wire), HTTP ${sync.status}` : 'no initial sync seen at the proxy'),
    );
    await saveScreenshot(browser, `bench-${build.key}-signed-in-${index + 1}.png`);
    return run;
  } finally {
    await stopAndWait(session);
  }
}

/** Starts the driver, then the shell through it, taking the wall clock just before the session
 * request (the driver launches the shell for it); answers the session and that time. The shell
 * traces its start into the driver's log of this launch. */
async function launchTimed(index, binary) {
  const port = await freePort();
  const logPath = path.join(artifacts, `bench-driver-${index + 1}.log`);
  const log = fs.openSync(logPath, 'w');
  const driver = spawn('WebKitWebDriver', [`--port=${port}`], {
    stdio: ['ignore', log, log],
    env: { ...process.env, HALVORSINE_STARTUP_TRACE: '1' },
  });
  await waitForPort(port, 10_000);
  const launchedAt = Date.now();
  const browser = await remote({
    hostname: '127.0.0.1',
    port,
    logLevel: 'error',
    capabilities: {
      'wdio:enforceWebDriverClassic': true,
      'webkitgtk:browserOptions': { binary, args: ['--automation'] },
    },
  });
  const sessionAt = Date.now();
  const stop = async () => {
    try { await browser.deleteSession(); } finally { driver.kill(); fs.closeSync(log); }
  };
  return { browser, driver, stop, launchedAt, sessionAt, trace: () => traceSteps(fs.readFileSync(logPath, 'utf8')), traceText: () => fs.readFileSync(logPath, 'utf8') };
}

/** Watches the page every frame until rows of the room list are present and their count has
 * not changed for a few frames; answers the wall-clock time the final count first showed, and
 * whether the rows were already there at the first look (then that time is the first look, an
 * upper bound). */
function waitForRows(browser) {
  return browser.executeAsync((row, done) => {
    const now = () => performance.timeOrigin + performance.now();
    const firstLook = now();
    let last = -1;
    let since = null;
    let frames = 0;
    const tick = () => {
      const count = document.querySelectorAll(row).length;
      if (count !== last) [last, since, frames] = [count, now(), 0];
      else frames++;
      if (count > 0 && frames >= 5) {
        done({ drawnAt: since, alreadyThere: since === firstLook, rows: count, navigationAt: performance.timeOrigin });
      } else {
        requestAnimationFrame(tick);
      }
    };
    tick();
  }, ROW);
}

/** The big room's figures in an open warm start: a click on its row to its last messages drawn,
 * ECHOES own messages from Enter to drawn, then scrolling up SCROLL_MESSAGES messages: the CPU
 * the tree spends from the first step of the scroll to idle and the PSS it grows by (idle
 * before, idle after). */
async function roomFigures(session, index, newest, key) {
  const { browser, driver } = session;
  const opened = await clickToLastMessages(browser, bigRoom, newest);
  if (opened.error) throw new Error(opened.error);
  await quiet(driver);
  if (index === launches - 1) await saveScreenshot(browser, `bench-${key}-room-opened.png`);
  const echoes = [];
  for (let i = 0; i < ECHOES; i++) {
    const ms = await enterToDrawn(browser, `Bench echo ${index + 1}.${i + 1} ${Date.now()}`);
    if (ms !== null) echoes.push(ms);
    await quiet(driver);
  }
  const before = await idlePss(driver, `room-open-${index + 1}`);
  const cpuBefore = treeCpu(driver);
  const scrolled = await scrollUpTo(browser, `Message ${BIG_ROOM_MESSAGES - SCROLL_MESSAGES} in bench room 1`);
  if (scrolled.error) throw new Error(scrolled.error);
  const atIdle = await cpuAtIdle(driver);
  const after = await idlePss(driver, `scrolled-${index + 1}`);
  if (index === launches - 1) await saveScreenshot(browser, `bench-${key}-room-scrolled.png`);
  return {
    open: opened.drawn,
    firstRows: opened.firstRows,
    echoes,
    openPss: totalKib(before),
    scrollPss: totalKib(after) - totalKib(before),
    scrollCpu: atIdle.total - cpuBefore.total,
    scrollWebCpu: atIdle.web - cpuBefore.web,
    scrollFrames: scrolled.frames,
  };
}

async function warmStart(index, build) {
  // Every build starts on the profile of the last sign-in: the session in the keyring is that one.
  freshProfile(lastProfile);
  // A message sent before the launch brings the big room to the top of the list and is the
  // newest message its timeline must show.
  const newest = `Bench newest ${index + 1} ${Date.now()}`;
  if (bigRoom) await sendAsUser(server.base_url, user, bigRoom, newest);
  const session = await launchTimed(index, build.binary);
  try {
    await session.browser.setTimeout({ script: LAUNCH_TIMEOUT_MS });
    const seen = await waitForRows(session.browser);
    const listed = await listedRooms(session.browser);
    let steps = new Map();
    await poll(async () => (steps = session.trace()).has(ROWS_PAINTED), 10_000, 'the page\'s mark of the rows painted').catch(() => {});
    // The tree is new: its CPU at idle is what the launch cost until the list settled.
    const settled = await cpuAtIdle(session.driver);
    const run = {
      steps,
      drawn: seen.drawnAt - session.launchedAt,
      session: session.sessionAt - session.launchedAt,
      navigation: seen.navigationAt - session.launchedAt,
      alreadyThere: seen.alreadyThere,
      launchedAt: session.launchedAt,
      launchCpu: settled.total,
      launchIdle: settled.idle,
      tree: await idlePss(session.driver, `warm-${index + 1}`),
    };
    if (index === launches - 1) await saveScreenshot(session.browser, `bench-${build.key}-warm-start.png`);
    const clickedAt = Date.now();
    run.room = bigRoom ? await roomFigures(session, index, newest, build.key) : null;
    run.roomSteps = roomOpenSteps(session.traceText(), clickedAt);
    console.log(
      `${build.key} launch ${index + 1}: list drawn ${run.alreadyThere ? '<= ' : ''}${ms(run.drawn)} (${seen.rows} rows drawn, ${listed} rooms listed;` +
        ` navigation started ${ms(run.navigation)}, driver session ready ${ms(run.session)}); CPU to the list settled ${seconds(run.launchCpu)}` +
        `${run.launchIdle ? '' : ' [never idle]'}; idle PSS ${mib(totalKib(run.tree))}` +
        (run.room
          ? `; room: first rows ${ms(run.room.firstRows)}, last messages drawn ${ms(run.room.open)}; Enter to drawn ${run.room.echoes.map(ms).join(', ')};` +
            ` PSS room open ${mib(run.room.openPss)}, +${mib(run.room.scrollPss)} by scrolling up ${SCROLL_MESSAGES} (${run.room.scrollFrames} frames), CPU ${seconds(run.room.scrollCpu)}`
          : ''),
    );
    return run;
  } finally {
    await stopAndWait(session);
  }
}

/** The traced steps of a room switch (the page's and the core's "room-open" steps) made after
 * the wall-clock time `since`: each step's first time, in ms after the click's step. */
function roomOpenSteps(text, since) {
  const steps = new Map();
  let clicked = null;
  for (const line of text.split('\n')) {
    const match = TRACE_LINE.exec(line.trim());
    if (!match || Number(match[2]) < since || !match[3].includes('room-open')) continue;
    const at = Number(match[1]);
    if (clicked === null && match[3].endsWith('room-open-clicked')) clicked = at;
    if (clicked !== null && !steps.has(match[3])) steps.set(match[3], { sinceStart: at - clicked });
  }
  return steps;
}

/** Starts the real program (no driver, no automation) on the same profile with its start-up
 * trace on, and waits for the page's mark of the first rows painted; answers the trace's steps
 * and the wall-clock time just before the start. Ends the program with SIGTERM afterwards. */
async function realStart(index, binary = realShell, label = 'real program') {
  // The web view keeps its data (the page's local storage, which names the signed-in account)
  // under the program's name: the real program gets a copy of the test build's.
  if (index === 0 && binary === realShell) {
    const data = process.env.XDG_DATA_HOME;
    fs.rmSync(path.join(data, path.basename(realShell)), { recursive: true, force: true });
    fs.cpSync(path.join(data, path.basename(shellBinary)), path.join(data, path.basename(realShell)), { recursive: true });
  }
  const logPath = path.join(artifacts, `bench-${label.replace(/ /g, '-')}-${index + 1}.log`);
  const log = fs.openSync(logPath, 'w');
  const startedAt = Date.now();
  const program = spawn(binary, [], { stdio: ['ignore', log, log], env: { ...process.env, HALVORSINE_STARTUP_TRACE: '1' } });
  try {
    let steps = new Map();
    await poll(async () => (steps = traceSteps(fs.readFileSync(logPath, 'utf8'))).has(ROWS_PAINTED), LAUNCH_TIMEOUT_MS, `the ${label}'s rows painted`);
    const painted = steps.get(ROWS_PAINTED);
    const run = { steps, painted: painted.sinceStart, launched: painted.wall - startedAt };
    console.log(`${label} ${index + 1}: rows painted ${ms(run.painted)} after the process started (${ms(run.launched)} after the launch)`);
    return run;
  } finally {
    const tree = processTree(program.pid);
    program.kill('SIGTERM');
    await poll(() => tree.every((pid) => !alive(pid)), 15_000, 'the real program to end').catch(() => {
      for (const pid of tree.filter(alive)) process.kill(pid, 'SIGKILL');
    });
    fs.closeSync(log);
  }
}

/** The median time of each traced step over the runs, in the order of those medians. */
function breakdown(label, runs, since = 'the process started') {
  const names = [...new Set(runs.flatMap((run) => [...run.steps.keys()]))];
  const rows = names
    .map((name) => {
      const values = runs.map((run) => run.steps.get(name)?.sinceStart).filter((v) => v !== undefined);
      return { name, median: stats(values).median, count: values.length };
    })
    .sort((a, b) => a.median - b.median);
  console.log(`${label} (median ms since ${since}, over the runs that reached the step):`);
  let previous = 0;
  for (const row of rows) {
    console.log(`  ${row.median.toFixed(0).padStart(6)}  (+${(row.median - previous).toFixed(0).padStart(4)})  ${row.name}${row.count < runs.length ? ` [${row.count} of ${runs.length}]` : ''}`);
    previous = row.median;
  }
}

const stats = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  return { min: sorted[0], median: sorted[Math.floor(sorted.length / 2)], max: sorted[sorted.length - 1] };
};
const ms = (value) => `${value.toFixed(0)} ms`;
const mib = (kib) => `${(kib / 1024).toFixed(1)} MiB`;
const mb = (bytes) => `${(bytes / 1e6).toFixed(2)} MB`;
const seconds = (value) => `${value.toFixed(1)} s`;

function line(label, values, format) {
  if (values.length === 0) return console.log(`${label}: no readings`);
  const { min, median, max } = stats(values);
  console.log(`${label}: min ${format(min)}, median ${format(median)}, max ${format(max)} (${values.length} runs)`);
}

/** The median PSS of each process name over the runs, largest first. */
function byProcess(runs) {
  const names = [...new Set(runs.flatMap((run) => run.tree.map((p) => p.name)))];
  const medians = names.map((name) => [name, stats(runs.map((run) => run.tree.filter((p) => p.name === name).reduce((sum, p) => sum + p.kib, 0))).median]);
  return medians.sort((a, b) => b[1] - a[1]).map(([name, kib]) => `${name} ${mib(kib)}`).join(', ');
}

// The big room the room figures open; with BIG_ROOM_MESSAGES=0 (an account seeded without it)
// the room figures are left out.
const bigRoom = BIG_ROOM_MESSAGES > 0 ? await findRoomByName(server.base_url, user, BIG_ROOM) : null;

function report({ fresh, warm, real, compared }, label) {
  const syncs = fresh.map((run) => run.sync).filter(Boolean);
  console.log(`\nfigures of ${label} (${rooms} rooms in the home list; ${signIns} sign-ins, ${launches} warm starts):`);
  line('warm start: launch to the room list drawn', warm.map((run) => run.drawn), ms);
  line('  launch to the page\'s navigation start', warm.map((run) => run.navigation), ms);
  line('  driver session ready', warm.map((run) => run.session), ms);
  const traced = warm.filter((run) => run.steps.has(ROWS_PAINTED));
  line('  the shell\'s process start to the rows painted (its trace)', traced.map((run) => run.steps.get(ROWS_PAINTED).sinceStart), ms);
  line('  launch to the shell\'s process start', traced.map((run) => run.steps.get(ROWS_PAINTED).wall - run.steps.get(ROWS_PAINTED).sinceStart - run.launchedAt), ms);
  if (real.length > 0) {
    line('real program: process start to the rows painted', real.map((run) => run.painted), ms);
    line('real program: launch to the rows painted', real.map((run) => run.launched), ms);
  }
  if (compared.length > 0) line(`compared program (${compareShell}): process start to the rows painted`, compared.map((run) => run.painted), ms);
  line('CPU from launch to the list settled, whole tree', warm.map((run) => run.launchCpu), seconds);
  if (warm.some((run) => !run.launchIdle)) console.log(`  (some launches never went idle within ${IDLE_TIMEOUT_MS / 1000} s: their CPU is the reading at that time)`);
  const opens = warm.map((run) => run.room).filter(Boolean);
  if (opens.length > 0) {
    line(`click on the ${BIG_ROOM_MESSAGES}-message room to its last messages drawn`, opens.map((room) => room.open), ms);
    line('  click to its first rows drawn', opens.map((room) => room.firstRows), ms);
    line(`Enter to the own message drawn (${ECHOES} a launch)`, opens.flatMap((room) => room.echoes), ms);
    line('idle PSS with the big room open, whole tree', opens.map((room) => room.openPss), mib);
    line(`PSS grown by scrolling up ${SCROLL_MESSAGES} messages`, opens.map((room) => room.scrollPss), mib);
    line(`CPU while scrolling up ${SCROLL_MESSAGES} messages, whole tree`, opens.map((room) => room.scrollCpu), seconds);
    line(`CPU while scrolling up ${SCROLL_MESSAGES} messages, WebKit's web process`, opens.map((room) => room.scrollWebCpu), seconds);
  }
  line('idle PSS after a warm start, whole tree, list drawn', warm.map((run) => totalKib(run.tree)), mib);
  console.log(`  per process (median): ${byProcess(warm)}`);
  if (fresh[0]?.welcome) console.log(`idle PSS on the welcome screen before the first sign-in: ${mib(totalKib(fresh[0].welcome))} (${byProcess([{ tree: fresh[0].welcome }])})`);
  line('idle PSS after a fresh sign-in and initial sync, whole tree', fresh.map((run) => totalKib(run.tree)), mib);
  console.log(`  per process (median): ${byProcess(fresh)}`);
  line('initial sync: server time to the answer', syncs.map((s) => s.serverMs / 1000), seconds);
  line('initial sync: whole exchange', syncs.map((s) => s.totalMs / 1000), seconds);
  line('initial sync: response size (decoded)', syncs.map((s) => s.bytes), mb);
  line('initial sync: response size on the wire', syncs.map((s) => s.wireBytes), mb);
  line('CPU from sign-in to idle, whole tree', fresh.map((run) => run.cpu), seconds);
  line('CPU from sign-in to idle, WebKit\'s web process', fresh.map((run) => run.webCpu), seconds);
  line('sign-in to all rooms listed', fresh.map((run) => run.listedMs / 1000), seconds);
  if (fresh.some((run) => !run.idle)) console.log(`  (some sign-ins never went idle within ${IDLE_TIMEOUT_MS / 1000} s: their CPU is the reading at that time)`);
  if (warm.some((run) => run.alreadyThere)) console.log('  (some rows were already drawn when the driver first looked: that look is the time taken, an upper bound)');
  if (traced.length > 0) breakdown('\nwarm start through the driver, step by step', traced);
  if (real.length > 0) breakdown('\nwarm start of the real program, step by step', real);
  if (compared.length > 0) breakdown('\nwarm start of the compared program, step by step', compared);
  const switches = warm.filter((run) => run.roomSteps?.size > 0).map((run) => ({ steps: run.roomSteps }));
  if (switches.length > 0) breakdown('\nopening the big room, step by step', switches, 'the click');
}

const lastProfile = profileOf(builds[builds.length - 1], signIns - 1);

try {
  fs.mkdirSync(artifacts, { recursive: true });
  const runs = new Map(builds.map((build) => [build.key, { fresh: [], warm: [] }]));
  for (let i = 0; i < signIns; i++) {
    for (const build of builds) runs.get(build.key).fresh.push(await signInAndSync(i, build));
  }
  // Launches through the driver and of the real program take turns, so that both see the same
  // machine.
  const real = [];
  const compared = [];
  for (let i = 0; i < launches; i++) {
    for (const build of builds) runs.get(build.key).warm.push(await warmStart(i, build));
    if (realShell) real.push(await realStart(i));
    if (realShell && compareShell) compared.push(await realStart(i, compareShell, 'compared program'));
  }
  for (const build of builds) {
    const { fresh, warm } = runs.get(build.key);
    report(build.key === 'this' ? { fresh, warm, real, compared } : { fresh, warm, real: [], compared: [] }, build.label);
  }
} finally {
  await proxy.stop();
}
