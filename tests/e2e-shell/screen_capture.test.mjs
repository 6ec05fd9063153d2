// Screen capture in the real shell: the pictures reach the page's channel as JPEG bytes about
// 30 times a second, and a change on screen shows in them shortly after.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';

import { bridge, eventually, openBridgePage, useShellSession } from './shell_session.mjs';

const invoke = (browser, command, args = {}) => bridge(browser, 'invoke', command, args);
const stats = (browser) => browser.execute(() => window.bridgeTest.captureStats());

describe('screen capture', () => {
  let browser;
  useShellSession((session) => {
    browser = session.browser;
  });

  test('streams the screen to the page as JPEG pictures', async () => {
    await openBridgePage(browser);
    const sources = await invoke(browser, 'desktop_sources', { width: 320, height: 180 });
    const screen = sources.json[0].id;
    assert.deepEqual(await bridge(browser, 'startCapture', 'window:1', false), {
      ok: false,
      failure: 'window not found',
    });
    // With sound asked for but no sound server on this display, the pictures still come.
    assert.deepEqual(await bridge(browser, 'startCapture', screen, true), { ok: true, json: null });

    const first = await eventually(() => stats(browser), (s) => s.frames >= 1, 'a first frame');
    const startedAt = Date.now();
    const later = await eventually(
      () => stats(browser),
      (s) => Date.now() - startedAt >= 3000,
      'three seconds of frames',
      60_000,
    );
    const perSecond = ((later.frames - first.frames) * 1000) / (Date.now() - startedAt);
    assert.equal(later.allJpeg, true, 'every frame is a JPEG as bytes');
    assert.ok(later.frames > first.frames + 30, `frames keep coming (${later.frames})`);

    // A change on the page shows in the frames that reach it.
    const latencies = [];
    for (const rgb of [
      [200, 40, 40],
      [40, 180, 60],
      [30, 60, 220],
    ]) {
      await browser.execute((colour) => window.bridgeTest.paintAndWatch(colour), rgb);
      latencies.push(
        await eventually(
          () => browser.execute(() => window.bridgeTest.colourSeenAfter()),
          (after) => after !== null,
          'the new colour in a frame',
        ),
      );
    }
    console.log(
      `[figures] page frames: ${perSecond.toFixed(1)} per second at the test screen's size; ` +
        `page change to frame on the page: ${latencies.map((ms) => ms.toFixed(0)).join(', ')} ms; ` +
        `${later.newestBytes} bytes per frame`,
    );

    assert.deepEqual(await invoke(browser, 'stop_screen_capture'), { ok: true, json: null });
  });
});
