// Notifications in the real shell (its test build) under WebKitWebDriver: with the window
// hidden, a message from another user raises a desktop notification, which a stand-in
// notification server on the test's own D-Bus session records; clicking it (the server reports
// the click) shows the window and opens the room; and a link of the program's scheme given to a
// second start is routed in the running one.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { registerUser } from '../e2e-web/homeserver.mjs';
import { matrixUser } from '../e2e-web/matrix_user.mjs';
import { artifacts, bridge, openBridgePage, shellBinary, startShellSession } from './shell_session.mjs';
import { SIGN_IN_TIMEOUT_MS, saveScreenshot, signInThroughWelcome, signOutThroughSettings } from './shell_sign_in.mjs';

const serverBinary = process.env.HALVORSINE_NOTIFICATION_SERVER;
const skip =
  (!process.env.HALVORSINE_SECRET_SERVICE && 'no Secret Service on this session bus') ||
  (!(serverBinary && fs.existsSync(serverBinary)) && 'the stand-in notification server was not built');

/** The lines the stand-in notification server wrote, parsed. */
function recorded(file) {
  if (!fs.existsSync(file)) return [];
  return fs
    .readFileSync(file, 'utf8')
    .split('\n')
    .filter(Boolean)
    .map((line) => JSON.parse(line));
}

async function until(read, what, timeout = SIGN_IN_TIMEOUT_MS) {
  const deadline = Date.now() + timeout;
  for (;;) {
    const value = await read();
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
}

const pagePath = async (browser) => decodeURIComponent(new URL(await browser.getUrl()).pathname);

describe('notifications in the shell', { skip }, () => {
  let session;
  let browser;
  let server;
  const record = path.join(artifacts, 'e2e-shell-notifications.jsonl');

  before(async () => {
    fs.mkdirSync(artifacts, { recursive: true });
    fs.rmSync(record, { force: true });
    session = await startShellSession();
    browser = session.browser;
  });

  after(async () => {
    await session?.stop();
    server?.kill();
  });

  test('show_notification answers false without a notification server, and sends plain text', async () => {
    await openBridgePage(browser);
    const show = { title: 'Ann <i>&</i> Bo', body: '<b>hi</b>', icon: null, roomUrl: '/r/!x' };
    assert.deepEqual(await bridge(browser, 'invoke', 'show_notification', show), { ok: true, json: false });

    server = spawn(serverBinary, [record], { stdio: ['ignore', 'ignore', 'inherit'] });
    await until(() => recorded(record).some((line) => line.ready), 'the notification server', 10_000);
    assert.deepEqual(await bridge(browser, 'invoke', 'show_notification', show), { ok: true, json: true });
    const shown = await until(() => recorded(record).find((line) => line.summary), 'the notification');
    assert.equal(shown.summary, 'Ann &lt;i&gt;&amp;&lt;/i&gt; Bo');
    assert.equal(shown.body, '&lt;b&gt;hi&lt;/b&gt;');
    assert.equal(shown.app, 'halvorsine-e2e-shell');
  });

  test('a message in a hidden window notifies, and the click opens its room', async (t) => {
    const me = await registerUser();
    const other = await registerUser();
    const otherClient = await matrixUser(other);
    const myClient = await matrixUser(me);
    const roomId = await otherClient.createRoom('Orchard', [me.userId]);
    await myClient.join(roomId);

    // Banners on, before the page reads its preferences.
    await browser.url('halvorsine://app/welcome');
    await browser.execute(() => localStorage.setItem('hv_preferences', JSON.stringify({ notificationBanners: true })));
    await browser.url('halvorsine://app/welcome');
    await signInThroughWelcome(browser, me);
    await browser.waitUntil(
      () => browser.execute((id) => !!document.querySelector(`.hv-room-list [data-room-id="${id}"]`), roomId),
      { timeout: SIGN_IN_TIMEOUT_MS, timeoutMsg: 'the room did not show in the list' },
    );

    // Hide the window. Without a window manager (Xvfb) minimising may leave it mapped; then the
    // page is told it is hidden, as a minimised window's page would be.
    await browser.minimizeWindow().catch(() => {});
    const hidden = await browser.execute(() => document.visibilityState === 'hidden');
    t.diagnostic(hidden ? 'the minimised window is hidden' : 'the page is told its window is hidden');
    if (!hidden) {
      await browser.execute(() =>
        Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => 'hidden' }),
      );
    }

    await otherClient.send(roomId, 'lunch <b>now</b> & later?');
    const shown = await until(
      () => recorded(record).find((line) => line.summary?.includes('Orchard')),
      'the notification',
    );
    assert.equal(shown.summary, `${other.localpart} in Orchard`);
    assert.equal(shown.body, 'lunch &lt;b&gt;now&lt;/b&gt; &amp; later?');
    assert.ok(shown.actions.includes('default'), JSON.stringify(shown));

    // The desktop reports a click on it.
    if (!hidden) await browser.execute(() => delete document.visibilityState);
    server.kill('SIGUSR1');
    await browser.waitUntil(async () => (await pagePath(browser)) === `/r/${roomId}`, {
      timeout: SIGN_IN_TIMEOUT_MS,
      timeoutMsg: 'the clicked notification did not open its room',
    });
    assert.equal(await browser.execute(() => document.visibilityState), 'visible');
    await saveScreenshot(browser, 'e2e-shell-notification-opened-room.png');

    // A link given to a second start is routed in this one.
    const second = await otherClient.createRoom('Pears', [me.userId]);
    await myClient.join(second);
    const started = spawn(shellBinary, [`org.halvorsine.desktop://app/r/${encodeURIComponent(second)}`], {
      stdio: 'ignore',
    });
    assert.equal(await new Promise((resolve) => started.once('exit', resolve)), 0);
    await browser.waitUntil(async () => (await pagePath(browser)) === `/r/${second}`, {
      timeout: SIGN_IN_TIMEOUT_MS,
      timeoutMsg: 'the deep link was not routed',
    });

    // The next journeys start from the welcome screen with the default preferences.
    await browser.execute(() => localStorage.removeItem('hv_preferences'));
    await signOutThroughSettings(browser);
  });
});
