// The page in headless Chromium against the dev host with the core's test-only class: the
// application's page connects, and the page's RPC client reaches the core through the dev
// host's transport (calls, bytes, a watch over the page socket).
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { enterDevHost, openBrowser, screenshot, startDevHost } from './devhost.mjs';

async function eventually(read, accept, what) {
  const deadline = Date.now() + 5000;
  let value = await read();
  while (!accept(value) && Date.now() < deadline) {
    await new Promise((resolve) => setTimeout(resolve, 50));
    value = await read();
  }
  assert.ok(accept(value), `${what}: got ${JSON.stringify(value)}`);
  return value;
}

describe('page on the dev host', { timeout: 120_000 }, () => {
  let devhost;
  let browser;
  let page;

  const probe = (operation, ...args) =>
    page.evaluate(([operation, args]) => window.probe[operation](...args), [operation, args]);
  const openProbe = async () => {
    await page.goto(new URL('/probe/', devhost.url).href);
    await page.evaluate(() => window.probe.connected);
  };

  before(async () => {
    devhost = await startDevHost({ testClass: true });
    browser = await openBrowser();
    page = browser.page;
  });

  after(async () => {
    await browser?.close();
    await devhost?.stop();
  });

  test('the application page loads and connects to the core', async () => {
    const failures = [];
    page.on('pageerror', (error) => failures.push(error.message));
    await enterDevHost(page, devhost);
    assert.equal(await page.title(), 'Halvorsine');
    await page.waitForFunction(() => performance.getEntriesByName('rpc-connected').length > 0);
    assert.deepEqual(failures, []);
    await screenshot(page, 'application');
  });

  test('the loading shell shows before the page\'s script runs', async () => {
    // Without the script, the entry document alone is what the window shows first.
    await page.route('**/assets/*.js', (route) => route.abort());
    try {
      await page.goto(devhost.url);
      const shell = await page.evaluate(() => {
        const logo = document.querySelector('#root > .loading-shell > img');
        const strip = document.querySelector('.loading-shell [data-shell-drag-region]');
        return {
          logo: logo && { loaded: logo.complete && logo.naturalWidth > 0, width: logo.width, height: logo.height },
          stripHeight: strip?.getBoundingClientRect().height,
          background: getComputedStyle(document.body).backgroundColor,
        };
      });
      assert.deepEqual(shell, {
        logo: { loaded: true, width: 80, height: 80 },
        stripHeight: 40,
        background: 'rgb(17, 17, 30)',
      });
      await screenshot(page, 'loading-shell');
    } finally {
      await page.unroute('**/assets/*.js');
    }
  });

  test('the RPC client calls TestEcho with JSON and bytes', async () => {
    await openProbe();
    const echo = await probe('call', 'TestEcho.echo', [1, 'two', { three: [3] }, null]);
    assert.deepEqual(echo, { ok: true, value: [1, 'two', { three: [3] }, null], attachments: [] });

    const everyByte = Array.from({ length: 256 }, (_, i) => i);
    const bytes = await probe('callWithBytes', 'TestEcho.echoBytes', everyByte);
    assert.deepEqual(bytes, { ok: true, value: { $bytes: 0 }, attachments: [everyByte] });

    const unknown = await probe('call', 'Nope.nothing', []);
    assert.deepEqual(unknown, { ok: false, failure: { code: 'sdk', message: 'unknown method Nope.nothing' } });
  });

  test('a watch streams over the page socket until cancelled, and a reload silences it', async () => {
    await openProbe();
    await probe('startWatch');
    // The watch call is not awaited by the page: wait until the core counts its stream.
    await eventually(
      async () => (await probe('call', 'TestEcho.emit', [{ text: 'a:b', n: 1 }])).value,
      (reached) => reached === 1,
      'streams reached by the first emit',
    );
    await eventually(() => probe('events'), (events) => events.length > 0, 'the watch event');
    assert.deepEqual((await probe('events'))[0], { n: 1, text: 'a:b' });

    await probe('stopWatch');
    await eventually(
      async () => (await probe('call', 'TestEcho.emit', ['after'])).value,
      (reached) => reached === 0,
      'streams reached after the cancel',
    );

    await probe('startWatch');
    await eventually(
      async () => (await probe('call', 'TestEcho.emit', ['before reload'])).value,
      (reached) => reached === 1,
      'the second watch',
    );
    await openProbe();
    assert.equal((await probe('call', 'TestEcho.emit', ['after reload'])).value, 0);
    await probe('startWatch');
    await eventually(
      async () => (await probe('call', 'TestEcho.emit', ['new page'])).value,
      (reached) => reached === 1,
      'the new page’s watch',
    );
    await eventually(() => probe('events'), (events) => events.includes('new page'), 'the new page’s event');
    await screenshot(page, 'probe');
  });
});
