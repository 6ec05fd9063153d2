// The password sign-in in the real shell (its test build) under WebKitWebDriver, against the
// run's throwaway homeserver: the welcome screen signs in, the account's secrets go to the
// desktop's credential store, its store folder appears in the data directory, and signing out
// removes it again.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { homeserver, registerUser } from '../e2e-web/homeserver.mjs';
import { artifacts, startShellSession } from './shell_session.mjs';

const SIGN_IN_TIMEOUT_MS = 60_000;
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

/** Saves what the window shows into the test artifacts, once the last change has been painted
 * (the web view's snapshot is its last painted frame). */
async function saveScreenshot(browser, name) {
  await browser.executeAsync((done) => requestAnimationFrame(() => requestAnimationFrame(() => done())));
  fs.mkdirSync(artifacts, { recursive: true });
  await browser.saveScreenshot(path.join(artifacts, name));
}

describe('account journey in the shell', { skip: !process.env.HALVORSINE_SECRET_SERVICE && 'no Secret Service on this session bus' }, () => {
  let session;
  let browser;

  before(async () => {
    session = await startShellSession();
    browser = session.browser;
  });

  after(async () => {
    await session?.stop();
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
    await browser.$('.hv-server-picker button.hv-select').click();
    const options = await browser.$$('[role="option"]');
    await options[options.length - 1].click();
    // The server check starts after a quiet moment and shows a spinner in place of the form
    // until it ends: typing into the form before then would type into nothing.
    await browser.execute(() => {
      window.serverCheckSeen = false;
      new MutationObserver((_, observer) => {
        if (!document.querySelector('.hv-sign-in-status')) return;
        window.serverCheckSeen = true;
        observer.disconnect();
      }).observe(document.body, { childList: true, subtree: true });
    });
    const address = browser.$('.hv-server-picker input');
    await address.setValue(homeserver().base_url);
    await browser.keys('Tab');
    await browser.waitUntil(
      () => browser.execute(() => window.serverCheckSeen && !document.querySelector('.hv-sign-in-status')),
      { timeout: SIGN_IN_TIMEOUT_MS },
    );
    await browser.$('input[autocomplete="username"]').setValue(user.localpart);
    await browser.$('input[autocomplete="current-password"]').setValue(user.password);
    await browser.$('form.hv-sign-in-fields button[type="submit"]').click();

    const home = browser.$('.hv-home-user');
    try {
      await home.waitForExist({ timeout: SIGN_IN_TIMEOUT_MS });
    } catch (error) {
      // What the window showed instead tells more than the time-out.
      await saveScreenshot(browser, 'e2e-shell-sign-in-failed.png');
      const shown = await browser.execute(() => document.body.innerText);
      throw new Error(`${error.message}; the window showed: ${shown}`);
    }
    assert.match(await home.getText(), new RegExp(user.userId.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')));
    await browser.$('.hv-loading-view').waitForExist({ reverse: true, timeout: SIGN_IN_TIMEOUT_MS });
    const registry = await browser.execute(() => localStorage.getItem('halvorsine.accounts'));
    const location = JSON.parse(registry).accounts[user.userId].store.location;
    assert.doesNotMatch(registry, /accessToken|refreshToken|passphrase/);
    assert.deepEqual(storeFolders(), [location]);
    await saveScreenshot(browser, 'e2e-shell-signed-in.png');

    // Signing in may load the start page afresh, which drops the collector: then there is
    // nothing to check here (the Chromium journey checks the policy throughout).
    const violations = await browser.execute(() => window.cspViolations ?? null);
    if (violations !== null) assert.deepEqual(violations, []);

    await browser.$('.hv-home button').click();
    await browser.waitUntil(async () => new URL(await browser.getUrl()).pathname === '/welcome', {
      timeout: SIGN_IN_TIMEOUT_MS,
    });
    assert.deepEqual(storeFolders(), []);
  });
});
