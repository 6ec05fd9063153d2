// Themes and the appearance settings in Chromium through the dev host: every theme drawn on the
// signed-in frame and on the appearance page (screenshots, one theme in German too), text size
// and interface size changing what is drawn, the synced settings written once after their delay
// and applied on a second device, and the own presence going idle and back, as the server sees
// it. Prints the time from choosing a theme to the first frame drawn in it.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { openBrowser, screenshot, startDevHost } from './devhost.mjs';
import { registerUser } from './homeserver.mjs';
import { accessToken, matrixUser, request } from './matrix_user.mjs';
import { openUserSettings } from './settings_dialog.mjs';
import { signInOnDevHost, waitForHome } from './sign_in.mjs';
import { LIVE_TIMEOUT_MS, until } from './until.mjs';

const THEMES = ['Carbon', 'Pewter', 'Umbra', 'Eclipse', 'Parrot', 'Hallow', 'Garnet', 'Ethereal', 'Blossom'];
const SETTINGS_TYPE = 'org.halvorsine.settings';

const rootClass = (page) => page.evaluate(() => document.documentElement.className);
const themeOnRoot = (page, theme) =>
  page.waitForFunction((name) => document.documentElement.classList.contains(`theme-${name}`), theme.toLowerCase(), {
    timeout: LIVE_TIMEOUT_MS,
  });

/** The synced settings event as the server holds it, or null. */
async function syncedSettings(token, userId) {
  return request(token, 'GET', `/user/${encodeURIComponent(userId)}/account_data/${SETTINGS_TYPE}`).catch(() => null);
}

/** Counts the synced settings events the server hands a device of the user from now on, by
 * following its sync stream. */
async function watchSettingsWrites(token) {
  const first = await request(token, 'GET', '/sync?timeout=0');
  let since = first.next_batch;
  const seen = [];
  let running = true;
  const loop = (async () => {
    while (running) {
      const answer = await request(token, 'GET', `/sync?timeout=2000&since=${encodeURIComponent(since)}`).catch(() => null);
      if (!answer) continue;
      since = answer.next_batch;
      for (const event of answer.account_data?.events ?? []) if (event.type === SETTINGS_TYPE) seen.push(event.content);
    }
  })();
  return {
    seen,
    async stop() {
      running = false;
      await loop;
    },
  };
}

describe('themes and appearance on the dev host', { timeout: 600_000 }, () => {
  let devhost;
  let browser;
  let page;
  let user;
  let token;
  let roomId;

  before(async () => {
    devhost = await startDevHost({ testClass: false });
    user = await registerUser();
    token = await accessToken(user);
    const other = await registerUser();
    const otherHttp = await matrixUser(other);
    const own = await matrixUser(user);
    roomId = await otherHttp.createRoom('Studio', [user.userId]);
    await own.join(roomId);
    await otherHttp.send(roomId, 'The mock-ups are up, have a look when you can: https://www.example.com/studio/mockups');
    await own.send(roomId, 'Looks great, the darker header reads much better.');
    browser = await openBrowser();
    page = browser.page;
    await signInOnDevHost(page, devhost, user);
    // The first receipt of the (absent) synced settings writes this device's values.
    await until(async () => assert.ok(await syncedSettings(token, user.userId), 'no synced settings yet'));
    await page.locator('.hv-room-row', { hasText: 'Studio' }).click();
    await page.locator('.hv-row', { hasText: 'darker header' }).waitFor({ timeout: LIVE_TIMEOUT_MS });
  });

  after(async () => {
    await browser?.close();
    await devhost?.stop();
  });

  test('draws the frame and the appearance page in each theme', async () => {
    for (const theme of THEMES) {
      // Another window of the page chose the theme: this one follows the stored value.
      await page.evaluate((name) => {
        localStorage.setItem('hv_theme', JSON.stringify(name));
        window.dispatchEvent(new StorageEvent('storage', { key: 'hv_theme' }));
      }, theme);
      await themeOnRoot(page, theme);
      await screenshot(page, `theme-frame-${theme.toLowerCase()}`);
    }
    const dialog = await openUserSettings(page, { tab: 'Appearance' });
    for (const theme of THEMES) {
      await dialog.getByRole('radio', { name: theme }).click();
      await themeOnRoot(page, theme);
      assert.equal(await dialog.getByRole('radio', { name: theme }).getAttribute('aria-checked'), 'true');
      await screenshot(page, `theme-appearance-${theme.toLowerCase()}`);
    }
    assert.match(await rootClass(page), /(^| )theme-blossom( |$)/);
    assert.equal((await rootClass(page)).match(/theme-/g).length, 1, 'exactly one theme class');
    await dialog.getByRole('radio', { name: 'Carbon' }).click();
    await themeOnRoot(page, 'Carbon');
    await page.keyboard.press('Escape');
    await dialog.waitFor({ state: 'detached' });
  });

  test('text size and interface size change what is drawn', async () => {
    const messageSize = () =>
      page
        .locator('.hv-timeline .hv-row', { hasText: 'darker header' })
        .locator('.hv-message-body')
        .evaluate((body) => parseFloat(getComputedStyle(body).fontSize));
    const roomRowHeight = () =>
      page.locator('.hv-room-row', { hasText: 'Studio' }).evaluate((row) => row.getBoundingClientRect().height);
    const defaultSize = await messageSize();
    const desktopRow = await roomRowHeight();

    const dialog = await openUserSettings(page, { tab: 'Appearance' });
    const slider = dialog.getByRole('slider', { name: 'Text size' });
    await slider.fill(String(6)); // the last stop
    await until(async () => assert.equal(await slider.getAttribute('aria-valuetext'), '24 px'));
    await dialog.getByRole('radio', { name: 'Touch' }).click();
    await until(async () => assert.equal(await page.evaluate(() => document.documentElement.dataset.uiScale), 'touch'));
    await screenshot(page, 'appearance-large-touch');
    await page.keyboard.press('Escape');
    await dialog.waitFor({ state: 'detached' });

    // 24 px text against the default 15 px.
    await until(async () => assert.equal((await messageSize()) / defaultSize, 24 / 15));
    await until(async () => assert.ok((await roomRowHeight()) > desktopRow + 20, `room row ${await roomRowHeight()} px`));
    await screenshot(page, 'frame-large-touch');

    // Back to the defaults: a double click on the slider, and the desktop size.
    const again = await openUserSettings(page, { tab: 'Appearance' });
    await again.getByRole('slider', { name: 'Text size' }).dblclick();
    await again.getByRole('radio', { name: 'Desktop' }).click();
    await page.keyboard.press('Escape');
    await until(async () => assert.equal(await messageSize(), defaultSize));
    await until(async () => assert.equal(await roomRowHeight(), desktopRow));
    // The reset reached the server before the next test counts writes.
    await until(async () => assert.equal((await syncedSettings(token, user.userId))?.chatFontSize, 15));
  });

  test('writes the synced settings once after their delay, and a second device takes them up', async () => {
    const writes = await watchSettingsWrites(token);
    let second;
    let secondHost;
    try {
      const dialog = await openUserSettings(page, { tab: 'Appearance' });
      // Three changes at once, well within the delay: one write with the last values.
      await dialog.evaluate((element) => {
        for (const name of ['Hallow', 'Parrot']) element.querySelector(`[data-theme="${name}"]`).click();
        element.querySelector('[role="radio"][data-value="compact"]').click();
      });
      await until(async () => assert.equal((await syncedSettings(token, user.userId))?.theme, 'Parrot'));
      assert.equal((await syncedSettings(token, user.userId)).messageLayout, 'compact');
      // A later change marks the end: the stream then holds exactly the two writes.
      await dialog.getByRole('switch', { name: 'Colour usernames' }).click();
      await until(async () => assert.equal(writes.seen.at(-1)?.colorUsernames, false));
      assert.deepEqual(
        writes.seen.map((content) => [content.theme, content.messageLayout, content.colorUsernames]),
        [
          ['Parrot', 'compact', true],
          ['Parrot', 'compact', false],
        ],
      );
      await dialog.getByRole('switch', { name: 'Colour usernames' }).click();
      await page.keyboard.press('Escape');

      // A second device of the same user starts in the synced look.
      secondHost = await startDevHost({ testClass: false });
      second = await openBrowser();
      await signInOnDevHost(second.page, secondHost, user);
      await themeOnRoot(second.page, 'Parrot');
      assert.equal(await second.page.evaluate(() => localStorage.getItem('hv_message_layout')), '"compact"');

      // And follows a later change made on the first.
      const again = await openUserSettings(page, { tab: 'Appearance' });
      await again.getByRole('radio', { name: 'Garnet' }).click();
      await themeOnRoot(second.page, 'Garnet');
      await page.keyboard.press('Escape');
    } finally {
      await writes.stop();
      await second?.close();
      await secondHost?.stop();
    }
  });

  test('the time from choosing a theme to the first frame drawn in it', async () => {
    const dialog = await openUserSettings(page, { tab: 'Appearance' });
    const times = await dialog.evaluate(async (element) => {
      const swatches = [...element.querySelectorAll('.hv-theme-swatch')];
      const measured = [];
      for (let round = 0; round < 3; round++) {
        for (const swatch of swatches) {
          const start = performance.now();
          swatch.click();
          // The frame after the class change has been painted once the next frame begins.
          await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
          measured.push(performance.now() - start);
        }
      }
      return measured.sort((a, b) => a - b);
    });
    const median = times[Math.floor(times.length / 2)];
    const p90 = times[Math.floor(times.length * 0.9)];
    console.log(`theme switch to first frame (Chromium, ${times.length} switches): median ${median.toFixed(1)} ms, p90 ${p90.toFixed(1)} ms`);
    await page.keyboard.press('Escape');
  });

  test('the appearance page in German', async () => {
    await page.evaluate(() => localStorage.setItem('hv_language', 'de'));
    await page.reload();
    await waitForHome(page, user.userId);
    const dialog = await openUserSettings(page, { label: 'Benutzereinstellungen', tab: 'Darstellung' });
    await dialog.getByRole('radio', { name: 'Ethereal' }).click();
    await themeOnRoot(page, 'Ethereal');
    await dialog.getByRole('radio', { name: 'Klassisch' }).click();
    await screenshot(page, 'theme-appearance-ethereal-de');
    await page.keyboard.press('Escape');
  });
});

describe('own presence on the dev host', { timeout: 300_000 }, () => {
  let devhost;
  let browser;
  let user;
  let watcherToken;

  before(async () => {
    devhost = await startDevHost({ testClass: false });
    user = await registerUser();
    const watcher = await registerUser();
    watcherToken = await accessToken(watcher);
    // The server shows presence only to users who share a room.
    const watcherHttp = await matrixUser(watcher);
    const roomId = await watcherHttp.createRoom('Lookout', [user.userId]);
    await (await matrixUser(user)).join(roomId);
    browser = await openBrowser();
    // A clock the test can move forward, so five idle minutes pass at once.
    await browser.page.clock.install();
    await signInOnDevHost(browser.page, devhost, user);
  });

  after(async () => {
    await browser?.close();
    await devhost?.stop();
  });

  test('goes idle after five minutes without input and comes back on the next', async () => {
    const page = browser.page;
    const presence = async () =>
      (await request(watcherToken, 'GET', `/presence/${encodeURIComponent(user.userId)}/status`)).presence;
    await until(async () => assert.equal(await presence(), 'online'));
    await page.clock.fastForward('05:01');
    await until(async () => assert.equal(await presence(), 'unavailable'));
    await page.mouse.move(200, 200);
    await page.mouse.move(240, 260);
    await until(async () => assert.equal(await presence(), 'online'));
  });
});

