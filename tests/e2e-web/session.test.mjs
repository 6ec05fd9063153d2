// The page's account journey against the run's throwaway homeserver, in Chromium through the
// dev host: register through the welcome screen and sign out, sign in as that account, reload
// into the restored session, sign out (the server session ends, the store folder goes), and the
// same in German. The page's storage never holds a token, a password or a passphrase.
// Screenshots go to the test artifacts.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { before, describe, test } from 'node:test';

import { enterDevHost, screenshot, useDevHostPage } from './devhost.mjs';
import { homeserver, registerUser, tokenAccepted } from './homeserver.mjs';
import {
  chooseTestServer as chooseServer,
  signIn as signInAt,
  signOutItem,
  signOutThroughSettings as signOut,
  waitForHome,
} from './sign_in.mjs';
import { markWhatsNewSeen } from './whats_new_seen.mjs';

const REGISTRY_KEY = 'halvorsine.accounts';
const SIGN_IN_TIMEOUT_MS = 60_000;

/** The store folders the core made in the dev host's data directory. */
function storeFolders(devhost) {
  return fs
    .readdirSync(devhost.dataDir, { withFileTypes: true })
    .filter((entry) => entry.isDirectory() && entry.name.startsWith('halvorsine-'))
    .map((entry) => entry.name)
    .sort();
}

/** Every key and value of the page's local and session storage, as one text. */
function pageStorage(page) {
  return page.evaluate(() => {
    const dump = (storage) => Object.fromEntries(Array.from({ length: storage.length }, (_, i) => {
      const key = storage.key(i);
      return [key, storage.getItem(key)];
    }));
    return JSON.stringify({ local: dump(localStorage), session: dump(sessionStorage) });
  });
}

function registry(page) {
  return page.evaluate((key) => JSON.parse(localStorage.getItem(key) ?? 'null'), REGISTRY_KEY);
}

/** The account's secrets as the shell's credential store keeps them (null when there are none). */
function storedSecrets(page, userId) {
  return page.evaluate(async (key) => {
    const response = await fetch('/__ipc/credential_get', {
      method: 'POST',
      headers: { 'Content-Type': 'application/json', 'X-Halvorsine-Ipc': '1' },
      body: JSON.stringify({ key }),
    });
    const text = await response.text();
    const secret = text === '' ? null : JSON.parse(text);
    return typeof secret === 'string' ? JSON.parse(secret) : null;
  }, `account:${userId}`);
}

const chooseTestServer = (page) => chooseServer(page, homeserver().base_url);
const signIn = (page, user) => signInAt(page, homeserver().base_url, user);

/** Closes the switcher's menu and then the settings dialog (its close button). */
async function closeSettings(page) {
  await page.keyboard.press('Escape');
  await page.locator('[role="menuitem"]').first().waitFor({ state: 'detached' });
  const dialog = page.locator('.hv-us-dialog');
  await dialog.locator('.hv-dialog-title-row button').last().click();
  await dialog.waitFor({ state: 'detached' });
}

/** Checks that the signed-in account's secrets are in the credential store and nowhere in the
 * page's storage; answers them. */
async function checkSecretsKeptOutOfStorage(page, user) {
  const secrets = await storedSecrets(page, user.userId);
  assert.ok(secrets?.accessToken, 'the credential store holds the access token');
  assert.ok(secrets.passphrase, 'the credential store holds the store passphrase');
  const storage = await pageStorage(page);
  for (const [name, value] of Object.entries({ ...secrets, password: user.password })) {
    if (typeof value === 'string') assert.ok(!storage.includes(value), `the page's storage holds the ${name}`);
  }
  assert.doesNotMatch(storage, /accessToken|refreshToken|passphrase/);
  return secrets;
}

describe('account journey on the dev host', { timeout: 300_000 }, () => {
  let devhost;
  let page;
  const violations = [];
  useDevHostPage((started) => ({ devhost, page } = started));

  before(async () => {
    // Anything the entry document's content security policy blocks is a fault of the page.
    await page.addInitScript(() => {
      document.addEventListener('securitypolicyviolation', (event) => {
        console.error(`csp-violation ${event.violatedDirective} ${event.blockedURI}`);
      });
    });
    page.on('console', (message) => {
      if (message.text().startsWith('csp-violation')) violations.push(message.text());
    });
  });

  // The account the first test registers; the sign-in test uses it when there is one.
  let registered = null;

  test('registers through the welcome screen and signs out', async () => {
    await enterDevHost(page, devhost);
    await page.waitForURL((url) => url.pathname === '/welcome');
    await page.locator('.hv-sign-in-footer button').click();
    await chooseTestServer(page);
    const user = {
      localpart: `journey-${Date.now().toString(36)}`,
      password: 'Journey-passw0rd!',
    };
    user.userId = `@${user.localpart}:${homeserver().server_name}`;
    await markWhatsNewSeen(page, user.userId);
    await page.locator('input[autocomplete="username"]').fill(user.localpart);
    await page.locator('input[autocomplete="new-password"]').fill(user.password);
    await page.locator('form.hv-sign-in-fields button[type="submit"]:not([disabled])').click();
    await waitForHome(page, user.userId);
    await checkSecretsKeptOutOfStorage(page, user);
    await screenshot(page, 'registered-en');

    await signOut(page);
    assert.deepEqual(storeFolders(devhost), []);
    registered = user;
  });

  test('signs in, lands in the restored session after a reload, and signs out', async () => {
    const user = registered ?? (await registerUser());
    await enterDevHost(page, devhost);
    await page.waitForURL((url) => url.pathname === '/welcome');
    assert.deepEqual(storeFolders(devhost), []);
    await screenshot(page, 'welcome-en');

    // A wrong password is refused with the core's text, and the store made for it is gone.
    await signIn(page, { ...user, password: `${user.password}-wrong` });
    await page.locator('.hv-sign-in-error', { hasText: 'wrong username or password' }).waitFor();
    assert.deepEqual(storeFolders(devhost), []);
    assert.deepEqual((await registry(page))?.accounts ?? {}, {});

    await page.reload();
    await signIn(page, user);
    await waitForHome(page, user.userId);
    assert.equal(await (await signOutItem(page)).textContent(), `Log out of ${user.localpart}`);
    await closeSettings(page);
    const secrets = await checkSecretsKeptOutOfStorage(page, user);
    const stored = await registry(page);
    assert.equal(stored.active, user.userId);
    const location = stored.accounts[user.userId].store.location;
    assert.deepEqual(storeFolders(devhost), [location]);
    await screenshot(page, 'signed-in-en');

    await page.reload();
    await waitForHome(page, user.userId);
    assert.equal(new URL(page.url()).pathname, '/');
    assert.equal((await registry(page)).accounts[user.userId].store.location, location);
    assert.equal(await tokenAccepted(secrets.accessToken), true);

    await signOut(page);
    assert.deepEqual(storeFolders(devhost), [], 'the store folder is gone');
    assert.deepEqual(await registry(page), { active: null, accounts: {} });
    assert.equal(await storedSecrets(page, user.userId), null, 'the credential entry is gone');
    assert.equal(await tokenAccepted(secrets.accessToken), false, 'the server session has ended');
  });

  test('the same journey in German', async () => {
    const user = await registerUser();
    await page.goto(new URL('/welcome', devhost.url).href);
    await page.locator('.hv-welcome-footer button.hv-select').click();
    await page.locator('[role="option"]').nth(1).click();
    await page.locator('form.hv-sign-in-fields button[type="submit"]', { hasText: 'Anmelden' }).waitFor();
    await screenshot(page, 'welcome-de');

    await signIn(page, user);
    await waitForHome(page, user.userId);
    assert.equal(await (await signOutItem(page)).textContent(), `Von ${user.localpart} abmelden`);
    await closeSettings(page);
    await screenshot(page, 'signed-in-de');

    await page.reload();
    await waitForHome(page, user.userId);
    await signOut(page);
    assert.deepEqual(storeFolders(devhost), []);
  });

  test('the content security policy blocked nothing the page did', () => {
    assert.deepEqual(violations, []);
  });
});
