// Resetting the own identity from the encryption page, in Chromium through the dev host against
// the run's throwaway homeserver. A new account sets recovery up and saves its recovery key.
// A reset given up at the password prompt changes nothing: the server keeps the old identity,
// recovery key and key backup, the page still shows recovery on, and the old key still unlocks
// a second sign-in. A reset carried through asks for the password, says so when it is wrong and
// keeps the dialog, goes on with the right one, shows a new recovery key to save, and the
// session is verified again under the new identity. Screenshots of the confirmation and the re-authentication dialog in both languages.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { after, before, describe, test } from 'node:test';

import { openBrowser, screenshot, startDevHost } from './devhost.mjs';
import { registerUser } from './homeserver.mjs';
import { accessToken, request } from './matrix_user.mjs';
import { openUserSettings } from './settings_dialog.mjs';
import { signInOnDevHost, waitForHome } from './sign_in.mjs';
import { LIVE_TIMEOUT_MS, until } from './until.mjs';

/** A set-up or reset waits until the room keys are in the new backup. */
const SETUP_TIMEOUT_MS = 90_000;

const TEXTS = {
  en: {
    settings: 'User Settings',
    tab: 'Encryption',
    reset: 'Reset identity',
    confirmTitle: 'Replace your encryption set-up?',
    confirm: 'Confirm',
    uiaTitle: "Confirm it's you",
    password: 'Password',
    continue: 'Continue',
    cancel: 'Cancel',
    wrongPassword: 'Incorrect password or session removal failed.',
    changeKey: 'Change recovery key',
    save: 'Save as file',
    saved: 'Saved to your downloads',
    useKey: 'Use recovery key',
    enterKey: 'Enter your recovery key',
    unlock: 'Unlock',
    sessionVerified: 'This session is verified.',
  },
  de: {
    settings: 'Benutzereinstellungen',
    tab: 'Verschlüsselung',
    reset: 'Identität zurücksetzen',
    confirmTitle: 'Verschlüsselung neu einrichten?',
    confirm: 'Bestätigen',
    uiaTitle: 'Bestätige, dass du es bist',
    password: 'Passwort',
    continue: 'Weiter',
    cancel: 'Abbrechen',
    wrongPassword: 'Falsches Passwort, oder die Sitzung konnte nicht entfernt werden.',
    changeKey: 'Wiederherstellungsschlüssel ändern',
    save: 'Als Datei speichern',
    saved: 'In deinen Downloads gespeichert',
    useKey: 'Wiederherstellungsschlüssel verwenden',
    enterKey: 'Wiederherstellungsschlüssel eingeben',
    unlock: 'Freischalten',
    sessionVerified: 'Diese Sitzung ist verifiziert.',
  },
};

async function useLanguage(page, user, language) {
  await page.evaluate((value) => localStorage.setItem('hv_language', value), language);
  await page.reload();
  await waitForHome(page, user.userId);
}

const encryptionPage = (page, language) =>
  openUserSettings(page, { label: TEXTS[language].settings, tab: TEXTS[language].tab });

async function waitForStatus(page, status) {
  await page.waitForFunction(
    (wanted) => document.documentElement.getAttribute('data-security-status') === wanted,
    status,
    { timeout: SETUP_TIMEOUT_MS },
  );
}

/** What the server holds of the account's encryption: the public master key, the sessions its
 * self-signing key signed, the default secret-storage key (which recovery key unlocks) and the
 * key backup's version. */
async function serverState(token, userId) {
  const keys = await request(token, 'POST', '/keys/query', { device_keys: { [userId]: [] } });
  const master = Object.values(keys.master_keys?.[userId]?.keys ?? {})[0] ?? null;
  const selfSigning = Object.keys(keys.self_signing_keys?.[userId]?.keys ?? {})[0] ?? null;
  const signedSessions = Object.entries(keys.device_keys?.[userId] ?? {})
    .filter(([, device]) => selfSigning && device.signatures?.[userId]?.[selfSigning])
    .map(([deviceId]) => deviceId);
  const defaultKey = await request(token, 'GET', `/user/${encodeURIComponent(userId)}/account_data/m.secret_storage.default_key`)
    .then((content) => content.key)
    .catch(() => null);
  const backup = await request(token, 'GET', '/room_keys/version')
    .then((version) => version.version)
    .catch(() => null);
  return { master, signedSessions, defaultKey, backup };
}

/** Saves the shown recovery key through the browser's download, closes the dialog and answers
 * the key. */
async function saveShownKey(page, texts) {
  const dialog = page.locator('.hv-recovery-key-dialog');
  const key = (await dialog.locator('.hv-recovery-key').textContent({ timeout: SETUP_TIMEOUT_MS })).trim();
  const [download] = await Promise.all([page.waitForEvent('download'), dialog.getByRole('button', { name: texts.save }).click()]);
  assert.equal(fs.readFileSync(await download.path(), 'utf8'), key);
  await dialog.getByText(texts.saved).waitFor();
  await dialog.locator('.hv-dialog-footer button').click();
  await dialog.waitFor({ state: 'detached' });
  return key;
}

/** Starts the reset from the encryption page and confirms the warning; answers the password
 * form of the re-authentication dialog. */
async function startReset(page, settings, texts, shotName) {
  await settings.getByRole('button', { name: texts.reset }).click();
  const confirmation = page.getByRole('dialog', { name: texts.confirmTitle });
  await confirmation.waitFor();
  if (shotName) await screenshot(page, shotName);
  await confirmation.getByRole('button', { name: texts.confirm }).click();
  const reauth = page.getByRole('dialog', { name: texts.uiaTitle });
  await reauth.waitFor({ timeout: LIVE_TIMEOUT_MS });
  return reauth;
}

describe('identity reset on the dev host', { timeout: 900_000 }, () => {
  let a;
  let token;
  let browser;
  let devhost;
  let otherBrowser;
  let otherDevhost;
  let firstKey;
  let before_;

  before(async () => {
    a = await registerUser();
    token = await accessToken(a);
    devhost = await startDevHost({ testClass: false });
    otherDevhost = await startDevHost({ testClass: false });
    browser = await openBrowser();
    otherBrowser = await openBrowser();
  });
  after(async () => {
    await browser?.close();
    await otherBrowser?.close();
    await devhost?.stop();
    await otherDevhost?.stop();
  });

  test('a new account sets recovery up and saves its recovery key', async () => {
    const page = browser.page;
    await signInOnDevHost(page, devhost, a);
    const settings = await encryptionPage(page, 'en');
    await settings.getByRole('button', { name: 'Set up recovery' }).click({ timeout: LIVE_TIMEOUT_MS });
    firstKey = await saveShownKey(page, TEXTS.en);
    await settings.getByRole('button', { name: TEXTS.en.changeKey }).waitFor({ timeout: LIVE_TIMEOUT_MS });
    await waitForStatus(page, 'verified');
    await until(async () => {
      before_ = await serverState(token, a.userId);
      assert.ok(before_.master && before_.defaultKey && before_.backup);
      // Only the page's session is signed; the token's session of this test is not.
      assert.equal(before_.signedSessions.length, 1);
    });
  });

  test('a reset given up at the password prompt leaves the identity, recovery key and backup', async () => {
    const page = browser.page;
    await useLanguage(page, a, 'de');
    const texts = TEXTS.de;
    const settings = await encryptionPage(page, 'de');
    const reauth = await startReset(page, settings, texts, 'identity-reset-confirm-de');
    await reauth.getByLabel(texts.password, { exact: true }).fill('not the password');
    await screenshot(page, 'identity-reset-reauth-de');
    await reauth.getByRole('button', { name: texts.cancel }).click();
    await reauth.waitFor({ state: 'detached' });
    await page.locator('.hv-toast-message', { hasText: 'UIA cancelled' }).waitFor({ timeout: LIVE_TIMEOUT_MS });
    // No new key was offered, recovery is still on and this session stays verified.
    assert.equal(await page.locator('.hv-recovery-key-dialog').count(), 0);
    await settings.getByRole('button', { name: texts.changeKey }).waitFor({ timeout: LIVE_TIMEOUT_MS });
    await waitForStatus(page, 'verified');
    assert.deepEqual(await serverState(token, a.userId), before_);

    // The old recovery key still unlocks a new sign-in of the account, from its verify gate (in
    // German: the account's language comes along).
    const other = otherBrowser.page;
    await signInOnDevHost(other, otherDevhost, a, { keepGate: true });
    await other.getByTestId('verify-gate').getByRole('button', { name: texts.useKey }).click({ timeout: LIVE_TIMEOUT_MS });
    const field = other.getByRole('textbox', { name: texts.enterKey });
    await field.fill(firstKey);
    await other.getByRole('button', { name: texts.unlock }).click();
    await field.waitFor({ state: 'detached', timeout: SETUP_TIMEOUT_MS });
    assert.equal(await other.locator('.hv-toast-message').last().textContent(), texts.sessionVerified);
    await waitForStatus(other, 'verified');
  });

  test('a reset asks for the password again after a wrong one, then shows a new recovery key', async () => {
    const page = browser.page;
    await useLanguage(page, a, 'en');
    const texts = TEXTS.en;
    const settings = await encryptionPage(page, 'en');
    const reauth = await startReset(page, settings, texts, 'identity-reset-confirm-en');
    const field = reauth.getByLabel(texts.password, { exact: true });
    const go = reauth.getByRole('button', { name: texts.continue });
    // An empty or blank password cannot be sent.
    assert.equal(await go.isDisabled(), true);
    await field.fill('   ');
    assert.equal(await go.isDisabled(), true);
    await screenshot(page, 'identity-reset-reauth-en');

    await field.fill(`${a.password}-wrong`);
    await go.click();
    await reauth.getByText(texts.wrongPassword).waitFor({ timeout: LIVE_TIMEOUT_MS });
    await screenshot(page, 'identity-reset-reauth-wrong-en');
    assert.equal(await page.locator('.hv-recovery-key-dialog').count(), 0);
    assert.equal((await serverState(token, a.userId)).master, before_.master);

    await field.fill(a.password);
    await go.click();
    const newKey = await saveShownKey(page, texts);
    assert.notEqual(newKey, firstKey);
    await settings.getByRole('button', { name: texts.changeKey }).waitFor({ timeout: LIVE_TIMEOUT_MS });
    await waitForStatus(page, 'verified');
    await screenshot(page, 'identity-reset-done-en');

    // The server holds the new identity, which signed the page's session again, a new recovery
    // key's storage and a new backup.
    await until(async () => {
      const after_ = await serverState(token, a.userId);
      assert.notEqual(after_.master, before_.master);
      assert.deepEqual(after_.signedSessions, before_.signedSessions);
      assert.notEqual(after_.defaultKey, before_.defaultKey);
      assert.ok(after_.backup && after_.backup !== before_.backup);
    });
  });
});
