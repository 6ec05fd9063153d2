// Prints the page-to-core round trip of a trivial call through the real web view, and the time
// from the shell's process start to its page's first rpc_connect.
import fs from 'node:fs';

import { openBridgePage, shellPids, startShellSession } from './shell_session.mjs';

const calls = Number(process.env.BENCH_CALLS ?? 3000);
const perBatch = 10;
const batches = Math.max(1, Math.round(calls / perBatch));

/** Process start as milliseconds since the epoch: its start in clock ticks after boot, set
 * against the time since boot now (both from /proc, 10 ms resolution). */
function processStartMs(pid) {
  const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
  const startTicks = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[19]);
  const ticksPerSecond = 100;
  const now = Date.now();
  const uptimeSeconds = Number(fs.readFileSync('/proc/uptime', 'utf8').split(' ')[0]);
  return now - (uptimeSeconds - startTicks / ticksPerSecond) * 1000;
}

function percentile(sorted, p) {
  return sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))];
}

const { browser, driver, stop } = await startShellSession();
try {
  const [pid] = shellPids(driver);
  const started = processStartMs(pid);
  const connectedAt = await browser.executeAsync((done) => {
    const find = () => {
      const [mark] = performance.getEntriesByName('rpc-connected');
      if (mark) done(performance.timeOrigin + mark.startTime);
      else setTimeout(find, 5);
    };
    find();
  });

  await openBridgePage(browser);
  const time = (count) =>
    browser.executeAsync(
      (count, perBatch, done) => window.bridgeTest.timeEchoes(count, perBatch).then(done),
      count,
      perBatch,
    );
  await time(20); // warm-up
  const times = await time(batches);
  const sorted = [...times].sort((a, b) => a - b);
  const mean = times.reduce((sum, t) => sum + t, 0) / times.length;
  console.log(
    `round trip of TestEcho.echo through the web view: ${batches * perBatch} calls one at a time, ` +
      `timed in batches of ${perBatch} (the web view's clock ticks in whole milliseconds):`,
  );
  console.log(
    `  median ${percentile(sorted, 50).toFixed(3)} ms, p99 ${percentile(sorted, 99).toFixed(3)} ms, ` +
      `mean ${mean.toFixed(3)} ms per call`,
  );
  console.log(`process start to the first rpc_connect answer: ${(connectedAt - started).toFixed(0)} ms`);
} finally {
  await stop();
}
