// Floods an open room in Chromium through the dev host and prints what the page keeps and what
// each message costs it: the JavaScript heap and the page's DOM nodes (each after a forced
// garbage collection) before the flood, after it, AFTER_SECONDS later and after scrolling the
// whole history up and back; the page's CPU time per message during the flood; and the
// functions that took most of the page's own time (a CPU profile of the flood), with the
// largest kinds of object still held at the end (a heap snapshot). Measures, asserts nothing.
// Run by ./page_flood, which provides the dev host, the built page and the homeserver.
import crypto from 'node:crypto';

import { openBrowser, startDevHost } from '../../tests/e2e-web/devhost.mjs';
import { registerUser } from '../../tests/e2e-web/homeserver.mjs';
import { accessToken, request } from '../../tests/e2e-web/matrix_user.mjs';
import { signInOnDevHost } from '../../tests/e2e-web/sign_in.mjs';
import { pause, poll } from '../process_tree.mjs';

const MESSAGES = Number(process.env.MESSAGES ?? 600);
const RATE = Number(process.env.RATE ?? 10);
const HISTORY = Number(process.env.HISTORY ?? 40);
const AFTER_SECONDS = Number(process.env.AFTER_SECONDS ?? 20);
const TOP_FUNCTIONS = 25;
const TOP_OBJECTS = 12;

const load = () => import('node:fs').then((fs) => fs.readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' '));
const mib = (bytes) => (bytes / 1048576).toFixed(1);
const body = (label, i) => `${label} #${String(i).padStart(5, '0')}#`;

const [a, b] = await Promise.all([registerUser(), registerUser()]);
const [tokenA, tokenB] = await Promise.all([accessToken(a), accessToken(b)]);
const segment = encodeURIComponent;
const send = (roomId, text) =>
  request(tokenB, 'PUT', `/rooms/${segment(roomId)}/send/m.room.message/${crypto.randomUUID()}`, { msgtype: 'm.text', body: text });
const { room_id: roomId } = await request(tokenB, 'POST', '/createRoom', { name: 'Flood room', preset: 'private_chat', invite: [a.userId] });
await request(tokenA, 'POST', `/join/${segment(roomId)}`, {});
for (let i = 1; i <= HISTORY; i++) await send(roomId, body('history', i));

console.log(`machine load ${await load()}; ${MESSAGES} messages at ${RATE}/s after ${HISTORY} earlier ones`);
const devhost = await startDevHost({ testClass: false });
const browser = await openBrowser();
try {
  const { page } = browser;
  await signInOnDevHost(page, devhost, a);
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Performance.enable');
  await page.locator(`.hv-room-list [role="option"][data-room-id="${roomId}"]`).click();
  await page.locator('.hv-timeline-scroller').waitFor();
  const shows = (label, i) =>
    page.evaluate((text) => [...document.querySelectorAll('.hv-timeline [data-event-id]')].some((row) => row.textContent.includes(text)), body(label, i));
  await poll(() => shows('history', HISTORY), 60_000, 'the history to show');

  /** Heap and DOM after a full collection. */
  const kept = async (label) => {
    await cdp.send('HeapProfiler.collectGarbage');
    await cdp.send('HeapProfiler.collectGarbage');
    const metrics = Object.fromEntries((await cdp.send('Performance.getMetrics')).metrics.map((m) => [m.name, m.value]));
    const rows = await page.evaluate(() => document.querySelectorAll('.hv-timeline [data-event-id]').length);
    console.log(
      `${label}: JS heap ${mib(metrics.JSHeapUsedSize)} MiB used of ${mib(metrics.JSHeapTotalSize)}, ` +
        `${metrics.Nodes} DOM nodes, ${rows} rows, ${metrics.JSEventListeners} listeners`,
    );
    return metrics;
  };
  const before = await kept('before the flood');

  await cdp.send('Profiler.enable');
  await cdp.send('Profiler.setSamplingInterval', { interval: 500 });
  await cdp.send('Profiler.start');
  const cpuAtStart = (await cdp.send('Performance.getMetrics')).metrics.find((m) => m.name === 'TaskDuration').value;
  const startedAt = Date.now();
  const sends = [];
  for (let i = 1; i <= MESSAGES; i++) {
    sends.push(send(roomId, body('flood', i)));
    const due = startedAt + (i * 1000) / RATE;
    if (due > Date.now()) await pause(due - Date.now());
  }
  await Promise.all(sends);
  await poll(() => shows('flood', MESSAGES), 600_000, 'the last message to show');
  const floodSeconds = (Date.now() - startedAt) / 1000;
  const cpuAtEnd = (await cdp.send('Performance.getMetrics')).metrics.find((m) => m.name === 'TaskDuration').value;
  const { profile } = await cdp.send('Profiler.stop');
  console.log(
    `flood: ${floodSeconds.toFixed(0)} s; page main thread busy ${(cpuAtEnd - cpuAtStart).toFixed(2)} s ` +
      `(${((cpuAtEnd - cpuAtStart) / floodSeconds).toFixed(3)} per second, ${(((cpuAtEnd - cpuAtStart) / MESSAGES) * 1000).toFixed(2)} ms per message)`,
  );
  printTopFunctions(profile);

  const afterFlood = await kept('at the end of the flood');
  await pause(AFTER_SECONDS * 1000);
  const later = await kept(`${AFTER_SECONDS} s after the flood`);

  // Up to the room's start and back down to the newest message.
  await page.evaluate(() => document.querySelector('.hv-timeline-scroller').focus());
  await poll(
    async () =>
      page.evaluate(() => {
        document.querySelector('.hv-timeline-scroller').scrollTop = 0;
        return !!document.querySelector('.hv-history-start');
      }),
    600_000,
    'the start of the room',
  );
  let most = 0;
  await poll(
    async () => {
      const state = await page.evaluate(() => {
        const scroller = document.querySelector('.hv-timeline-scroller');
        scroller.scrollTop = scroller.scrollHeight;
        return { rows: document.querySelectorAll('.hv-timeline [data-event-id]').length, live: !document.querySelector('.hv-scroll-bottom') };
      });
      most = Math.max(most, state.rows);
      return state.live && (await shows('flood', MESSAGES));
    },
    600_000,
    'the newest message again',
  );
  const scrolled = await kept(`after scrolling up and back (at most ${most} rows on the way down)`);
  const growth = (m) => `${(((m.JSHeapUsedSize - before.JSHeapUsedSize) / before.JSHeapUsedSize) * 100).toFixed(0)} %`;
  console.log(`JS heap over the figure before the flood: end ${growth(afterFlood)}, later ${growth(later)}, after scrolling ${growth(scrolled)}`);
  await printTopObjects(cdp);
  console.log(`machine load at the end ${await load()}`);
} finally {
  await browser.close();
  await devhost.stop();
}

/** The functions with the most time in the profile, by name and place: their own time, and the
 * time of the samples they were on the stack for (which names the components that render). */
function printTopFunctions(profile) {
  const byNode = new Map(profile.nodes.map((node) => [node.id, node]));
  const parent = new Map();
  for (const node of profile.nodes) for (const child of node.children ?? []) parent.set(child, node.id);
  const keyOf = (frame) => `${frame.functionName || '(anonymous)'} ${frame.url.split('/').pop()}:${frame.lineNumber + 1}`;
  const self = new Map();
  const inclusive = new Map();
  let total = 0;
  profile.samples.forEach((id, i) => {
    const micros = profile.timeDeltas[i + 1] ?? 0;
    const frame = byNode.get(id).callFrame;
    if (frame.functionName === '(idle)') return;
    total += micros;
    self.set(keyOf(frame), (self.get(keyOf(frame)) ?? 0) + micros);
    const seen = new Set();
    for (let at = id; at !== undefined; at = parent.get(at)) {
      const f = byNode.get(at).callFrame;
      if (!f.url) continue;
      seen.add(keyOf(f));
    }
    for (const key of seen) inclusive.set(key, (inclusive.get(key) ?? 0) + micros);
  });
  const print = (title, table) => {
    console.log(title);
    for (const [name, micros] of [...table.entries()].sort((x, y) => y[1] - x[1]).slice(0, TOP_FUNCTIONS)) {
      console.log(`  ${((micros / total) * 100).toFixed(1).padStart(5)} %  ${name}`);
    }
  };
  console.log(`profile of the flood: ${(total / 1e6).toFixed(2)} s busy`);
  print('most own time:', self);
  print('most time on the stack (the page\'s own code):', inclusive);
  // Components are the capitalised functions: which of them render during the flood.
  print('most time on the stack, components:', new Map([...inclusive].filter(([name]) => /^[A-Z]/.test(name))));
}

/** The kinds of object that hold most of the heap, from a snapshot. */
async function printTopObjects(session) {
  const chunks = [];
  const onChunk = ({ chunk }) => chunks.push(chunk);
  session.on('HeapProfiler.addHeapSnapshotChunk', onChunk);
  await session.send('HeapProfiler.takeHeapSnapshot', { reportProgress: false });
  session.off('HeapProfiler.addHeapSnapshotChunk', onChunk);
  const snapshot = JSON.parse(chunks.join(''));
  const fields = snapshot.snapshot.meta.node_fields;
  const types = snapshot.snapshot.meta.node_types[0];
  const width = fields.length;
  const at = { type: fields.indexOf('type'), name: fields.indexOf('name'), size: fields.indexOf('self_size') };
  const bySize = new Map();
  let detached = 0;
  for (let i = 0; i < snapshot.nodes.length; i += width) {
    const type = types[snapshot.nodes[i + at.type]];
    const name = snapshot.strings[snapshot.nodes[i + at.name]];
    if (name.startsWith('Detached ')) detached++;
    const key = type === 'object' || type === 'native' ? name : `(${type})`;
    const entry = bySize.get(key) ?? { count: 0, bytes: 0 };
    entry.count++;
    entry.bytes += snapshot.nodes[i + at.size];
    bySize.set(key, entry);
  }
  console.log(`heap snapshot: ${detached} detached DOM nodes; largest kinds by own size:`);
  for (const [name, { count, bytes }] of [...bySize.entries()].sort((x, y) => y[1].bytes - x[1].bytes).slice(0, TOP_OBJECTS)) {
    console.log(`  ${mib(bytes).padStart(7)} MiB  ${String(count).padStart(7)}  ${name.slice(0, 80)}`);
  }
}
