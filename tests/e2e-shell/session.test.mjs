// The password sign-in in the real shell (its test build) under WebKitWebDriver, against the
// run's throwaway homeserver: the welcome screen signs in, the account's secrets go to the
// desktop's credential store, its store folder appears in the data directory, and signing out
// removes it again. Then a user who is in a room signs in, the room shows in the list, and
// opening it shows its pane and its name in the window title.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { describe, test } from 'node:test';

import { registerUser } from '../e2e-web/homeserver.mjs';
import { matrixUser } from '../e2e-web/matrix_user.mjs';
import { NEEDS_SECRET_SERVICE, useShellSession } from './shell_session.mjs';
import { SIGN_IN_TIMEOUT_MS, saveScreenshot, signInThroughWelcome, signOutThroughSettings } from './shell_sign_in.mjs';

const dataDirectory = path.join(
  process.env.XDG_DATA_HOME ?? path.join(process.env.HOME, '.local/share'),
  'org.halvorsine.desktop',
);

function storeFolders() {
  if (!fs.existsSync(dataDirectory)) return [];
  return fs
    .readdirSync(dataDirectory, { withFileTypes: true })
    .filter((entry) => entry.isDirectory() && entry.name.startsWith('halvorsine-'))
    .map((entry) => entry.name);
}

describe('account journey in the shell', NEEDS_SECRET_SERVICE, () => {
  let browser;
  useShellSession((session) => {
    browser = session.browser;
  });

  test('signs in with a password through the welcome screen and signs out', async () => {
    const user = await registerUser();
    await browser.url('halvorsine://app/welcome');
    // Whatever the entry document's content security policy blocks from here on is a fault.
    await browser.execute(() => {
      window.cspViolations = [];
      document.addEventListener('securitypolicyviolation', (event) =>
        window.cspViolations.push(`${event.violatedDirective} ${event.blockedURI}`),
      );
    });
    await signInThroughWelcome(browser, user);
    const shownId = await browser.execute(() => document.querySelector('.hv-user-panel-id')?.textContent);
    assert.equal(shownId, user.userId);
    const registry = await browser.execute(() => localStorage.getItem('halvorsine.accounts'));
    const location = JSON.parse(registry).accounts[user.userId].store.location;
    assert.doesNotMatch(registry, /accessToken|refreshToken|passphrase/);
    assert.deepEqual(storeFolders(), [location]);
    await saveScreenshot(browser, 'e2e-shell-signed-in.png');

    // Signing in may load the start page afresh, which drops the collector: then there is
    // nothing to check here (the Chromium journey checks the policy throughout).
    const violations = await browser.execute(() => window.cspViolations ?? null);
    if (violations !== null) assert.deepEqual(violations, []);

    await signOutThroughSettings(browser);
    assert.deepEqual(storeFolders(), []);
  });

  test('signs in, lists the room and opens it', async () => {
    const user = await registerUser();
    const roomId = await (await matrixUser(user)).createRoom('Orchard');
    await browser.url('halvorsine://app/welcome');
    await signInThroughWelcome(browser, user);

    // WebKit's driver reads the text of these ellipsised rows as empty, so the page is asked.
    const text = (selector) => browser.execute((wanted) => document.querySelector(wanted)?.textContent ?? null, selector);
    const row = `.hv-room-list [role="option"][data-room-id="${roomId}"]`;
    await browser.waitUntil(async () => (await text(row))?.includes('Orchard'), {
      timeout: SIGN_IN_TIMEOUT_MS,
      timeoutMsg: 'the room did not show in the list',
    });
    // The room view's code is fetched once the list is painted, before the first click. The
    // engine keeps no resource timing for the page's scheme; the bundle's loader adds a preload
    // link for each chunk it fetches.
    const roomViewChunks = () =>
      browser.execute(() =>
        [...document.querySelectorAll('link[rel="modulepreload"]')]
          .map((link) => link.href.match(/\/(RoomPane|TimelineView|ComposerEditor)-[^/]*\.js$/)?.[1])
          .filter(Boolean)
          .sort(),
      );
    await browser.waitUntil(async () => (await roomViewChunks()).length === 3, {
      timeout: SIGN_IN_TIMEOUT_MS,
      timeoutMsg: "the room view's code was not fetched before the first click",
    });
    assert.deepEqual(await roomViewChunks(), ['ComposerEditor', 'RoomPane', 'TimelineView']);
    await browser.$(row).click();
    await browser.waitUntil(async () => decodeURIComponent(new URL(await browser.getUrl()).pathname) === `/r/${roomId}`, {
      timeout: SIGN_IN_TIMEOUT_MS,
    });
    await browser.waitUntil(async () => (await text('.hv-room-pane-title')) === 'Orchard', { timeout: SIGN_IN_TIMEOUT_MS });
    assert.equal(await browser.getTitle(), 'Halvorsine | Orchard');
    assert.equal(await browser.$(row).getAttribute('aria-selected'), 'true');
    await saveScreenshot(browser, 'e2e-shell-room-list.png');
    // Signed out again: the journeys after this one start at the welcome screen.
    await signOutThroughSettings(browser);
  });
});
