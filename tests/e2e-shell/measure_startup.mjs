// Prints how fast the page starts in the real shell, signed out (the welcome screen), over a few
// fresh loads: first paint and first contentful paint as the web view reports them, and time to
// interactive (the page's own mark for the first screen that takes input), all measured from
// the start of the navigation through the Performance API.
import { startShellSession } from './shell_session.mjs';

const loads = Number(process.env.MEASURE_LOADS ?? 5);

function median(values) {
  const sorted = values.filter((value) => value !== null).sort((a, b) => a - b);
  return sorted.length ? sorted[Math.floor(sorted.length / 2)] : null;
}

const show = (ms) => (ms === null ? 'not reported' : `${ms.toFixed(0)} ms`);

/** Waits for the page's interactive mark; answers the timings of this load. */
function readTimings(browser) {
  return browser.executeAsync((done) => {
    const read = () => {
      const [interactive] = performance.getEntriesByName('page-interactive');
      if (!interactive) return setTimeout(read, 20);
      const paint = (name) => performance.getEntriesByName(name)[0]?.startTime ?? null;
      const [navigation] = performance.getEntriesByType('navigation');
      done({
        firstPaint: paint('first-paint'),
        firstContentfulPaint: paint('first-contentful-paint'),
        interactive: interactive.startTime,
        domContentLoaded: navigation?.domContentLoadedEventEnd ?? null,
      });
    };
    read();
  });
}

const { browser, stop } = await startShellSession();
try {
  const runs = [];
  // The first load is the window's own start; the others load the page afresh.
  runs.push(await readTimings(browser));
  for (let i = 1; i < loads; i++) {
    await browser.url('halvorsine://app/');
    runs.push(await readTimings(browser));
  }
  const pick = (key) => median(runs.map((run) => run[key]));
  console.log(`page start in the shell, signed out, median of ${runs.length} loads (the first is the window's own start):`);
  console.log(`  first paint              ${show(pick('firstPaint'))}`);
  console.log(`  first contentful paint   ${show(pick('firstContentfulPaint'))}`);
  console.log(`  DOM content loaded       ${show(pick('domContentLoaded'))}`);
  console.log(`  time to interactive      ${show(pick('interactive'))}`);
  console.log(`  window's own start: first contentful paint ${show(runs[0].firstContentfulPaint)}, interactive ${show(runs[0].interactive)}`);
  const each = (key) => runs.map((run) => (run[key] === null ? '-' : run[key].toFixed(0))).join(' ');
  console.log(`  every load, first contentful paint: ${each('firstContentfulPaint')}`);
  console.log(`  every load, time to interactive:    ${each('interactive')}`);
} finally {
  await stop();
}
