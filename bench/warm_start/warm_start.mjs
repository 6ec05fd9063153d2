// Signs the bench user in once through the welcome screen of the real shell and waits until its
// whole room list has synced, then launches the shell afresh on the same profile a few times
// (the session restored from the store) and takes, for each launch, the time from starting the
// shell to the room list drawn with its rows. After the last launch it reads the idle PSS of
// every process of the shell's tree. Run by ./measure, which provides the display, the D-Bus
// session with a keyring, the homeserver and the user.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const e2eShell = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../tests/e2e-shell');
const { remote } = await import(pathToFileURL(path.join(e2eShell, 'node_modules/webdriverio/build/node.js')));
const { artifacts, freePort, shellBinary, shellPids, startShellSession, waitForPort } = await import(path.join(e2eShell, 'shell_session.mjs'));
const { saveScreenshot, signInThroughWelcome } = await import(path.join(e2eShell, 'shell_sign_in.mjs'));

const launches = Number(process.env.LAUNCHES ?? 5);
const rooms = Number(process.env.BENCH_ROOMS);
const user = JSON.parse(process.env.BENCH_USER);
const SYNC_TIMEOUT_MS = 600_000;
const LAUNCH_TIMEOUT_MS = 180_000;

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

async function poll(check, timeoutMs, what) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    if (await check()) return;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 250));
  }
}

async function signInAndSync() {
  const { browser, stop } = await startShellSession();
  try {
    await browser.url('halvorsine://app/welcome');
    await signInThroughWelcome(browser, user);
    const started = Date.now();
    await poll(async () => (await listedRooms(browser)) >= rooms, SYNC_TIMEOUT_MS, `${rooms} rooms in the list`);
    // The store writes what the sync brought in its own time: wait until the list has stayed
    // the same for a few seconds before quitting.
    let last = '';
    let sameSince = Date.now();
    await poll(async () => {
      const now = JSON.stringify([await listedRooms(browser), await browser.execute((row) => document.querySelectorAll(row).length, ROW)]);
      if (now !== last) [last, sameSince] = [now, Date.now()];
      return Date.now() - sameSince > 5_000;
    }, SYNC_TIMEOUT_MS, 'the list to settle');
    console.log(`signed in; the list showed all ${rooms} rooms ${((Date.now() - started) / 1000).toFixed(1)} s after the signed-in frame`);
    await saveScreenshot(browser, 'bench-signed-in.png');
  } finally {
    await stop();
  }
}

/** Starts the driver, then the shell through it, taking the wall clock just before the session
 * request (the driver launches the shell for it); answers the session and that time. */
async function launchTimed() {
  const port = await freePort();
  const log = fs.openSync(path.join(artifacts, 'bench-driver.log'), 'a');
  const driver = spawn('WebKitWebDriver', [`--port=${port}`], { stdio: ['ignore', log, log] });
  await waitForPort(port, 10_000);
  const launchedAt = Date.now();
  const browser = await remote({
    hostname: '127.0.0.1',
    port,
    logLevel: 'error',
    capabilities: {
      'wdio:enforceWebDriverClassic': true,
      'webkitgtk:browserOptions': { binary: shellBinary, args: ['--automation'] },
    },
  });
  const sessionAt = Date.now();
  const stop = async () => {
    try { await browser.deleteSession(); } finally { driver.kill(); fs.closeSync(log); }
  };
  return { browser, driver, stop, launchedAt, sessionAt };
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
        const [interactive] = performance.getEntriesByName('page-interactive');
        done({
          drawnAt: since,
          alreadyThere: since === firstLook,
          rows: count,
          navigationAt: performance.timeOrigin,
          interactiveAt: interactive ? performance.timeOrigin + interactive.startTime : null,
        });
      } else {
        requestAnimationFrame(tick);
      }
    };
    tick();
  }, ROW);
}

function processTree(pid) {
  const children = [];
  for (const task of fs.readdirSync(`/proc/${pid}/task`)) {
    try {
      children.push(...fs.readFileSync(`/proc/${pid}/task/${task}/children`, 'utf8').trim().split(/\s+/).filter(Boolean).map(Number));
    } catch { /* the thread ended */ }
  }
  return [pid, ...children.flatMap(processTree)];
}

function pssOf(pid) {
  try {
    const rollup = fs.readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8');
    const kib = Number(/^Pss:\s+(\d+) kB/m.exec(rollup)?.[1] ?? 0);
    const name = fs.readFileSync(`/proc/${pid}/comm`, 'utf8').trim();
    return { pid, name, kib };
  } catch {
    return null;
  }
}

function readTree(driver) {
  return shellPids(driver).flatMap(processTree).map(pssOf).filter(Boolean);
}

/** Reads the tree's PSS once a second until the total has stayed within 1% for five reads. */
async function idlePss(driver) {
  const totals = [];
  let tree = [];
  await poll(async () => {
    tree = readTree(driver);
    totals.push(tree.reduce((sum, p) => sum + p.kib, 0));
    await new Promise((resolve) => setTimeout(resolve, 750));
    const recent = totals.slice(-5);
    return recent.length === 5 && Math.max(...recent) - Math.min(...recent) <= Math.max(...recent) * 0.01;
  }, 120_000, 'the PSS to settle');
  return tree;
}

const stats = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  return { min: sorted[0], median: sorted[Math.floor(sorted.length / 2)], max: sorted[sorted.length - 1] };
};
const ms = (value) => `${value.toFixed(0)} ms`;
const mib = (kib) => `${(kib / 1024).toFixed(1)} MiB`;

fs.mkdirSync(artifacts, { recursive: true });
await signInAndSync();

const runs = [];
let tree = [];
for (let i = 0; i < launches; i++) {
  const session = await launchTimed();
  try {
    await session.browser.setTimeout({ script: LAUNCH_TIMEOUT_MS });
    const seen = await waitForRows(session.browser);
    const listed = await listedRooms(session.browser);
    const run = {
      drawn: seen.drawnAt - session.launchedAt,
      session: session.sessionAt - session.launchedAt,
      navigation: seen.navigationAt - session.launchedAt,
      interactive: seen.interactiveAt === null ? null : seen.interactiveAt - session.launchedAt,
      alreadyThere: seen.alreadyThere,
      rows: seen.rows,
      listed,
    };
    runs.push(run);
    console.log(
      `launch ${i + 1}: list drawn ${run.alreadyThere ? '<= ' : ''}${ms(run.drawn)} (${run.rows} rows drawn, ${listed} rooms listed;` +
        ` navigation started ${ms(run.navigation)}, driver session ready ${ms(run.session)})`,
    );
    if (i === launches - 1) {
      await saveScreenshot(session.browser, 'bench-warm-start.png');
      tree = await idlePss(session.driver);
    }
  } finally {
    await session.stop();
  }
}

const drawn = stats(runs.map((run) => run.drawn));
const navigation = stats(runs.map((run) => run.navigation));
console.log(`warm start to the room list drawn (${runs.length} launches, ${rooms} rooms): min ${ms(drawn.min)}, median ${ms(drawn.median)}, max ${ms(drawn.max)}`);
console.log(`  launch to the page's navigation start: min ${ms(navigation.min)}, median ${ms(navigation.median)}, max ${ms(navigation.max)}`);
if (runs.some((run) => run.alreadyThere)) {
  console.log('  (<=: the rows were already drawn when the driver first looked; that look is the time taken)');
}
console.log('idle PSS after the last launch:');
for (const p of tree) console.log(`  ${p.name.padEnd(20)} pid ${String(p.pid).padEnd(8)} ${mib(p.kib)}`);
console.log(`  total                             ${mib(tree.reduce((sum, p) => sum + p.kib, 0))}`);
