// Floods an open room in the real shell and prints what that costs. User A sits in the open
// room of the shell's test build under WebKitWebDriver; user B sends MESSAGES numbered messages
// into it at RATE per second by raw HTTP, and OTHER_MESSAGES into each of OTHER_ROOMS further
// rooms spread over the same time. Meanwhile the CPU each process of the shell's tree spends is
// read once a second and its PSS every PSS_EVERY seconds, and the shell's requests are read from
// the homeserver's request log. Printed: CPU per second of each process over the flood, PSS
// before the flood, at its end, AFTER_SECONDS later and after scrolling the whole history up and back
// (SCROLL_HISTORY=0 skips that; it tells whether the room's first message was reached), the web
// process's PSS by kind of mapping, and the shell's requests by endpoint during the flood (with the
// count per 100 messages of the open room) and after it. Measures, asserts nothing. Run by
// ./run, which provides the display, the D-Bus session with a keyring and the homeserver.
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';

import { pause, poll, processTree } from '../process_tree.mjs';
import { countByEndpoint, shellRequests } from './request_log.mjs';

const MESSAGES = Number(process.env.MESSAGES ?? 300);
const RATE = Number(process.env.RATE ?? 5);
const OTHER_ROOMS = Number(process.env.OTHER_ROOMS ?? 2);
const OTHER_MESSAGES = Number(process.env.OTHER_MESSAGES ?? 30);
const HISTORY = Number(process.env.HISTORY ?? 40);
const AFTER_SECONDS = Number(process.env.AFTER_SECONDS ?? 120);
const PSS_EVERY = Number(process.env.PSS_EVERY ?? 5);
const SCROLL_HISTORY = process.env.SCROLL_HISTORY !== '0';
const DRAWN_TIMEOUT_MS = Number(process.env.DRAWN_TIMEOUT_S ?? 600) * 1000;
const CLOCK_TICKS = 100;

const { registerUser } = await import('../../tests/e2e-web/homeserver.mjs');
const { accessToken, request } = await import('../../tests/e2e-web/matrix_user.mjs');
const { shellPids, startShellSession } = await import('../../tests/e2e-shell/shell_session.mjs');
// The shell's requests are counted from the homeserver's own request log.
const serverLog = path.join(JSON.parse(fs.readFileSync(process.env.HALVORSINE_HOMESERVER_STATE, 'utf8')).dir, 'homeserver.log');
const { SIGN_IN_TIMEOUT_MS, saveScreenshot, signInThroughWelcome } = await import('../../tests/e2e-shell/shell_sign_in.mjs');

const load = () => fs.readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ');
const mib = (kib) => (kib / 1024).toFixed(0);
const body = (label, i) => `${label} #${String(i).padStart(5, '0')}#`;
const started = Date.now();
/** A line of progress on the error stream, with the seconds since the start. */
const progress = (text) => console.error(`[soak ${((Date.now() - started) / 1000).toFixed(0)} s] ${text}`);

// --- the process tree ------------------------------------------------------------------------

function nameOf(pid) {
  try {
    return fs.readFileSync(`/proc/${pid}/comm`, 'utf8').trim();
  } catch {
    return null;
  }
}

/** A reading of each process (`read` answers a number or throws once it ended), summed by
 * process name (the shell, its web and network process). */
function sumByName(pids, read) {
  const byName = {};
  for (const pid of pids) {
    try {
      const value = read(pid);
      const name = nameOf(pid);
      if (name) byName[name] = (byName[name] ?? 0) + value;
    } catch { /* the process ended */ }
  }
  return byName;
}

/** CPU seconds the process has used so far. */
function cpuSeconds(pid) {
  const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
  const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
  return (Number(fields[11]) + Number(fields[12])) / CLOCK_TICKS;
}

function pssKib(pid) {
  return Number(/^Pss:\s+(\d+) kB/m.exec(fs.readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8'))?.[1] ?? 0);
}

/** The web process's PSS by kind of mapping: the C heap, anonymous mappings by size (the
 * script engine's heap and caches live in the large ones), and files; to tell what grew. */
function pssByMapping(pid) {
  const groups = {};
  let current = null;
  for (const line of fs.readFileSync(`/proc/${pid}/smaps`, 'utf8').split('\n')) {
    const head = /^([0-9a-f]+)-([0-9a-f]+) \S+ \S+ \S+ \S+\s*(.*)$/.exec(line);
    if (head) {
      const size = (parseInt(head[2], 16) - parseInt(head[1], 16)) / 1024;
      const name = head[3];
      current = name === '' ? (size >= 16384 ? 'anonymous, 16 MiB and more' : size >= 1024 ? 'anonymous, 1-16 MiB' : 'anonymous, smaller')
        : name.startsWith('[') ? name : name.includes('.so') ? 'libraries' : 'other files';
      continue;
    }
    const pss = /^Pss:\s+(\d+) kB/.exec(line);
    if (pss && current) groups[current] = (groups[current] ?? 0) + Number(pss[1]);
  }
  return groups;
}

const webProcess = (pids) => pids.find((pid) => nameOf(pid)?.startsWith('WebKitWebProces'));
const cpuByName = (pids) => sumByName(pids, cpuSeconds);
const pssByName = (pids) => sumByName(pids, pssKib);

const total = (byName) => Object.values(byName).reduce((sum, value) => sum + value, 0);

/** Reads the tree's PSS once a second until the total has stayed within 1 % for five reads. */
async function settledPss(tree) {
  const totals = [];
  let last = {};
  await poll(async () => {
    last = pssByName(tree());
    totals.push(total(last));
    await pause(750);
    const recent = totals.slice(-5);
    return recent.length === 5 && Math.max(...recent) - Math.min(...recent) <= Math.max(...recent) * 0.01;
  }, 180_000, 'the PSS to settle');
  return last;
}

/** Waits until the tree has spent less than 5 % of a core for five seconds in a row. */
async function quiet(tree) {
  const readings = [total(cpuByName(tree()))];
  try {
    await poll(async () => {
      await pause(1000);
      readings.push(total(cpuByName(tree())));
      const recent = readings.slice(-6);
      return recent.length === 6 && recent.every((value, i) => i === 0 || value - recent[i - 1] < 0.05);
    }, 180_000, 'the shell to go quiet');
  } catch {
    progress('the shell did not go quiet within 3 minutes; measuring anyway');
  }
}

/** Samples CPU every second and PSS every PSS_EVERY seconds until stopped. */
function startSampler(tree) {
  const samples = [];
  let previous = { at: Date.now(), cpu: cpuByName(tree()) };
  let ticks = 0;
  const timer = setInterval(() => {
    const now = { at: Date.now(), cpu: cpuByName(tree()) };
    const seconds = (now.at - previous.at) / 1000;
    const perSecond = {};
    for (const [name, used] of Object.entries(now.cpu)) perSecond[name] = (used - (previous.cpu[name] ?? used)) / seconds;
    const sample = { at: now.at, cpu: perSecond };
    if (ticks++ % PSS_EVERY === 0) sample.pss = pssByName(tree());
    samples.push(sample);
    previous = now;
  }, 1000);
  return { samples, stop: () => clearInterval(timer) };
}

// --- the rooms -------------------------------------------------------------------------------

const [a, b] = await Promise.all([registerUser(), registerUser()]);
const [tokenA, tokenB] = await Promise.all([accessToken(a), accessToken(b)]);
const segment = encodeURIComponent;
const send = (roomId, text) =>
  request(tokenB, 'PUT', `/rooms/${segment(roomId)}/send/m.room.message/${crypto.randomUUID()}`, { msgtype: 'm.text', body: text });

async function joinedRoom(name, messages, label) {
  const { room_id: roomId } = await request(tokenB, 'POST', '/createRoom', { name, preset: 'private_chat', invite: [a.userId] });
  await request(tokenA, 'POST', `/join/${segment(roomId)}`, {});
  for (let i = 1; i <= messages; i++) await send(roomId, body(label, i));
  return roomId;
}

console.log(`machine: ${(await import('node:os')).cpus().length} cores; load ${load()}`);
console.log(
  `run: ${MESSAGES} messages at ${RATE}/s into the open room (after ${HISTORY} earlier ones), ` +
    `${OTHER_MESSAGES} into each of ${OTHER_ROOMS} other rooms; PSS read ${AFTER_SECONDS} s after the flood`,
);
const openRoom = await joinedRoom('Soak room', HISTORY, 'history');
const otherRooms = [];
for (let i = 0; i < OTHER_ROOMS; i++) otherRooms.push(await joinedRoom(`Side room ${i + 1}`, 1, `side ${i + 1}`));

const session = await startShellSession();
const { browser, driver } = session;
const tree = () => shellPids(driver).flatMap(processTree);
try {
  await browser.url('halvorsine://app/welcome');
  await signInThroughWelcome(browser, a);
  const row = await browser.$(`.hv-room-list [role="option"][data-room-id="${openRoom}"]`);
  await row.waitForExist({ timeout: SIGN_IN_TIMEOUT_MS });
  await row.click();
  const drawn = (text) =>
    browser.execute((roomId, wanted) => document.querySelector(`.hv-timeline[data-room-id="${roomId}"]`)?.textContent.includes(wanted) ?? false, openRoom, text);
  // Read to the end, as a person sitting in the room is: the view follows the live end.
  await poll(
    () =>
      browser.execute((roomId, wanted) => {
        const timeline = document.querySelector(`.hv-timeline[data-room-id="${roomId}"]`);
        const scroller = timeline?.querySelector('.hv-timeline-scroller');
        if (!scroller) return false;
        const button = timeline.querySelector('.hv-scroll-bottom');
        if (button) button.click();
        else scroller.scrollTop = scroller.scrollHeight;
        return !button && scroller.textContent.includes(wanted) && scroller.scrollHeight - scroller.scrollTop - scroller.clientHeight <= 4;
      }, openRoom, body('history', HISTORY)),
    60_000,
    'the open room to show its last message at the bottom',
  );
  progress('signed in, the room is open at its end');
  await quiet(tree);
  const before = await settledPss(tree);
  const mappings = [];
  const noteMappings = (label) => {
    const pid = webProcess(tree());
    if (pid) mappings.push({ label, pids: [pid], groups: pssByMapping(pid) });
  };
  noteMappings('before the flood');
  progress('settled; the flood begins in 10 s');
  const quietStart = Date.now();
  await pause(10_000);
  const quietEnd = Date.now();

  // The flood: the open room's messages on a fixed clock, the other rooms' in between.
  const sampler = startSampler(tree);
  const floodStart = Date.now();
  const others = [];
  for (const roomId of otherRooms) for (let i = 1; i <= OTHER_MESSAGES; i++) others.push({ roomId, text: body('side', i) });
  const otherEvery = others.length ? Math.max(1, Math.floor(MESSAGES / others.length)) : Infinity;
  let sendFailures = 0;
  for (let i = 1; i <= MESSAGES; i++) {
    const due = floodStart + ((i - 1) * 1000) / RATE;
    if (due > Date.now()) await pause(due - Date.now());
    send(openRoom, body('flood', i)).catch(() => sendFailures++);
    if (i % otherEvery === 0 && others.length) {
      const next = others.shift();
      send(next.roomId, next.text).catch(() => sendFailures++);
    }
  }
  const sentAt = Date.now();
  progress('flood sent');
  let lastDrawn = true;
  try {
    await poll(() => drawn(body('flood', MESSAGES)), DRAWN_TIMEOUT_MS, 'the last message to be drawn');
  } catch {
    lastDrawn = false;
  }
  const drawnAt = Date.now();
  progress(
    lastDrawn
      ? 'the last message is drawn'
      : `the last message was not drawn in time; the view ends with: ${await browser.execute(
          () => [...document.querySelectorAll('.hv-timeline [data-event-id]')].slice(-2).map((row) => row.textContent).join(' | '),
        )}`,
  );
  await saveScreenshot(browser, 'soak-after-flood.png').catch(() => {});
  const atEnd = pssByName(tree());
  await pause(AFTER_SECONDS * 1000);
  const afterEnd = Date.now();
  sampler.stop();
  const after = pssByName(tree());
  noteMappings(`${AFTER_SECONDS} s after the flood`);

  let scrolled = null;
  let historyReachable = null;
  progress('after the flood');
  if (SCROLL_HISTORY) {
    try {
      const scrollStart = Date.now();
      // Up to the room's start, then back down to the live end.
      await poll(
        () =>
          browser.execute(() => {
            const scroller = document.querySelector('.hv-timeline-scroller');
            scroller.scrollTop = 0;
            return !!document.querySelector('.hv-history-start');
          }),
        DRAWN_TIMEOUT_MS,
        'the start of the room',
      );
      // The start shown must be the room's own: its first message is there above the flood.
      historyReachable = await browser.execute(
        (wanted) => document.querySelector('.hv-timeline-scroller').textContent.includes(wanted),
        body(HISTORY > 0 ? 'history' : 'flood', 1),
      );
      await poll(
        () =>
          browser.execute((wanted) => {
            const scroller = document.querySelector('.hv-timeline-scroller');
            scroller.scrollTop = scroller.scrollHeight;
            return !!document.querySelector('.hv-end-anchor') && scroller.textContent.includes(wanted);
          }, body('flood', MESSAGES)),
        DRAWN_TIMEOUT_MS,
        'the live end again',
      );
      await quiet(tree);
      scrolled = { pss: await settledPss(tree), seconds: (Date.now() - scrollStart) / 1000 };
      noteMappings('after scrolling up and back');
    } catch (error) {
      progress(`scrolling the history failed: ${error.message}`);
    }
  }

  // --- the figures -----------------------------------------------------------------------------
  console.log(`load after the flood: ${load()}; ${sendFailures} sends failed`);
  console.log(
    `flood: sent in ${((sentAt - floodStart) / 1000).toFixed(1)} s, ` +
      (lastDrawn ? `last message drawn ${((drawnAt - sentAt) / 1000).toFixed(1)} s after the last send` : 'the last message was never drawn'),
  );

  const during = sampler.samples.filter((s) => s.at > floodStart && s.at <= drawnAt);
  const names = [...new Set(sampler.samples.flatMap((s) => Object.keys(s.cpu)))].sort();
  console.log('CPU, core-seconds per second during the flood (mean / highest 10 s mean):');
  for (const name of names) {
    const values = during.map((s) => s.cpu[name] ?? 0);
    const mean = values.reduce((x, y) => x + y, 0) / Math.max(1, values.length);
    let highest = 0;
    for (let i = 0; i + 10 <= values.length; i++) highest = Math.max(highest, values.slice(i, i + 10).reduce((x, y) => x + y, 0) / 10);
    console.log(`  ${name.padEnd(18)} ${mean.toFixed(3)} / ${highest.toFixed(3)}`);
  }
  console.log('CPU per 10 s of the flood, the whole tree: ' +
    Array.from({ length: Math.ceil(during.length / 10) }, (_, i) => (during.slice(i * 10, i * 10 + 10).reduce((x, s) => x + total(s.cpu), 0) / Math.min(10, during.length - i * 10)).toFixed(2)).join(' '));

  const pssLine = (label, byName) =>
    console.log(`  ${label.padEnd(34)} ${mib(total(byName)).padStart(5)} MiB  (${Object.entries(byName).map(([name, kib]) => `${name} ${mib(kib)}`).join(', ')})`);
  console.log('PSS of the tree:');
  pssLine('before the flood (settled)', before);
  const peak = sampler.samples.filter((s) => s.pss).reduce((best, s) => (total(s.pss) > total(best) ? s.pss : best), before);
  pssLine('highest during the flood', peak);
  pssLine('when the last message was drawn', atEnd);
  pssLine(`${AFTER_SECONDS} s after the flood`, after);
  if (scrolled) pssLine(`after scrolling up and back (${scrolled.seconds.toFixed(0)} s)`, scrolled.pss);
  if (historyReachable !== null) console.log(`  the room's first message ${historyReachable ? 'was' : 'was NOT'} reached at the start of the history`);
  console.log(`  PSS ${AFTER_SECONDS} s after against before: ${(((total(after) - total(before)) / total(before)) * 100).toFixed(1)} %`);
  // The libraries' share of PSS moves with every other process that maps them (other WebKit
  // processes on a shared machine); the anonymous memory is the web process's own.
  const ownKib = (groups) => Object.entries(groups).reduce((sum, [name, kib]) => (name === 'libraries' || name === 'other files' ? sum : sum + kib), 0);
  console.log('PSS of the web process by kind of mapping (MiB):');
  for (const { label, groups } of mappings) {
    const kinds = Object.entries(groups).filter(([, kib]) => kib >= 512).sort((x, y) => y[1] - x[1]);
    console.log(`  ${label.padEnd(34)} own ${mib(ownKib(groups)).padStart(4)}: ${kinds.map(([name, kib]) => `${name} ${mib(kib)}`).join(', ')}`);
  }
  if (mappings.length >= 2) {
    const [first, second] = mappings;
    console.log(`  the web process's own memory ${AFTER_SECONDS} s after against before: ${(((ownKib(second.groups) - ownKib(first.groups)) / ownKib(first.groups)) * 100).toFixed(1)} %`);
  }
  console.log('PSS over time (s since the flood began: MiB): ' +
    sampler.samples.filter((s) => s.pss).map((s) => `${((s.at - floodStart) / 1000).toFixed(0)}:${mib(total(s.pss))}`).join(' '));

  const requests = shellRequests(serverLog);
  const printCounts = (label, from, to, per) => {
    const counts = countByEndpoint(requests, from, to);
    const all = counts.reduce((sum, [, n]) => sum + n, 0);
    console.log(`${label}: ${all} requests`);
    for (const [key, n] of counts) console.log(`  ${String(n).padStart(6)}${per ? `  ${((n * 100) / per).toFixed(1).padStart(7)} per 100` : ''}  ${key}`);
  };
  printCounts(`requests in 10 quiet seconds before the flood`, quietStart, quietEnd, 0);
  printCounts(`requests during the flood (${MESSAGES} messages into the open room; per 100 of them)`, floodStart, drawnAt, MESSAGES);
  printCounts(`requests in the ${AFTER_SECONDS} s after it`, drawnAt, afterEnd, 0);
} finally {
  await session.stop().catch(() => {});
}
