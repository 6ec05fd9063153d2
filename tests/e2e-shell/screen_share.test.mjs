// Native screen share in the real shell: the page's source picker lists a window another
// program shows, with its thumbnail, and sharing it gives a video track whose pictures are that
// window's colour.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import path from 'node:path';
import { after, describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';

import { eventually, useShellSession } from './shell_session.mjs';
import { saveScreenshot } from './shell_sign_in.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const page = 'halvorsine://app/e2e/screen_share.html';
const TITLE = 'Halvorsine colour test';
// Beside the shell's window rather than over it, so that each stays in view.
const SIZE = { width: 300, height: 200 };
const PLACE = { x: 1290, y: 780 };
const COLOUR = [40, 150, 210];

/** Runs one of the test page's operations (window.screenShareTest). */
const run = (browser, operation, ...args) =>
  browser.executeAsync(
    (operation, args, done) => {
      Promise.resolve(window.screenShareTest[operation](...args)).then(done, (error) => done(String(error)));
    },
    operation,
    args,
  );

const near = (rgb, wanted) => rgb.every((value, i) => Math.abs(value - wanted[i]) < 24);

describe('native screen share', () => {
  let browser;
  const programs = [];
  useShellSession((session) => {
    browser = session.browser;
  });

  /** Windows are listed through the window manager; the test display has none of its own. */
  const startWindows = () => {
    for (const [command, args] of [
      ['openbox', []],
      ['python3', [path.join(here, 'colour_window.py'), TITLE, ...[SIZE.width, SIZE.height, PLACE.x, PLACE.y].map(String), '#2896d2']],
    ]) {
      programs.push(spawn(command, args, { stdio: 'ignore' }));
    }
  };
  after(() => {
    for (const program of programs.reverse()) program.kill();
  });

  test('the picker shows the screen in English and German, and closing it shares nothing', async () => {
    await browser.url(page);
    await run(browser, 'ready');
    for (const [language, screensTab, cancel, name] of [
      ['en', 'Screens', 'Cancel', 'Screen 1'],
      ['de', 'Bildschirme', 'Abbrechen', 'Bildschirm 1'],
    ]) {
      await run(browser, 'setLanguage', language);
      await run(browser, 'start');
      await (await browser.$(`[role="tab"]=${screensTab}`)).waitForDisplayed({ timeout: 15_000 });
      await (await browser.$(`[role="option"]=${name}`)).waitForExist({ timeout: 15_000 });
      await eventually(
        () => browser.execute(() => document.querySelector('[role="option"] img')?.naturalWidth ?? 0),
        (width) => width > 0,
        'the screen thumbnail drawn',
      );
      await saveScreenshot(browser, `screen-share-picker-${language}.png`);
      await (await browser.$(`button=${cancel}`)).click();
      assert.deepEqual(
        await eventually(() => run(browser, 'outcome'), (o) => o.state !== 'pending', 'the picker answered'),
        { state: 'cancelled' },
      );
    }
    await run(browser, 'setLanguage', 'en');
  });

  test('the picker lists the window with a thumbnail and sharing it streams its colour', async () => {
    startWindows();
    await eventually(
      () => run(browser, 'outcome'),
      (outcome) => outcome.state === 'cancelled',
      'the test page ready',
    );

    await run(browser, 'start');
    const windowsTab = await browser.$('[role="tab"][data-kind="window"]');
    await windowsTab.waitForDisplayed({ timeout: 15_000 });
    // The window manager may list the window a moment after it appears: open again until it does.
    const entry = await browser.$(`[role="option"]*=${TITLE}`);
    await eventually(
      async () => {
        await windowsTab.click();
        if (await entry.isExisting()) return true;
        await browser.keys('Escape');
        await eventually(() => run(browser, 'outcome'), (o) => o.state === 'cancelled', 'the picker closed');
        await run(browser, 'start');
        await windowsTab.waitForDisplayed({ timeout: 15_000 });
        return false;
      },
      (listed) => listed,
      'the colour window in the picker',
      60_000,
    );
    const thumbnail = await eventually(
      () =>
        browser.execute((title) => {
          const option = [...document.querySelectorAll('[role="option"]')].find((o) => o.textContent === title);
          const image = option?.querySelector('img');
          return image ? { src: image.src.slice(0, 23), width: image.naturalWidth } : null;
        }, TITLE),
      (image) => image !== null && image.width > 0,
      'the window thumbnail drawn',
    );
    assert.equal(thumbnail.src, 'data:image/jpeg;base64,');

    assert.equal(await (await browser.$('button=Share')).isEnabled(), false, 'nothing to share before a choice');
    await entry.click();
    // Sound off: this display has no sound server to capture from.
    const audio = await browser.$('[role="switch"]');
    if ((await audio.isExisting()) && (await audio.getAttribute('aria-checked')) === 'true') await audio.click();
    await (await browser.$('button=Share')).click();

    const outcome = await eventually(() => run(browser, 'outcome'), (o) => o.state !== 'pending', 'the share started');
    assert.deepEqual(outcome, { state: 'shared' });
    const shown = await eventually(
      () => run(browser, 'picture'),
      (picture) => picture !== null && near(picture.rgb, COLOUR),
      "the window's colour in the shared video",
      30_000,
    );
    // The canvas follows the captured window's size.
    assert.deepEqual([shown.width, shown.height], [SIZE.width, SIZE.height]);
    assert.equal(shown.hasAudio, false);

    await run(browser, 'stop');
    assert.equal(await run(browser, 'trackState'), 'ended');
  });

});
