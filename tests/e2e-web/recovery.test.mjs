// Recovery in Chromium through the dev host, against the run's throwaway homeserver. A new
// account writes in an encrypted room, tries to sign out and is warned that it would lose its
// history; from the warning it sets recovery up, saves the recovery key as a file, and changes
// the key once more. A second browser signs in to the same account on a dev host of its own,
// is told that the old key is wrong, unlocks with the new one pasted with spaces and a line
// break, and reads the message written before it existed. Screenshots of the warning, the
// recovery key dialog, the encryption page and the key entry, in English and German.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { after, before, describe, test } from 'node:test';

import { openBrowser, screenshot, startDevHost } from './devhost.mjs';
import { registerUser } from './homeserver.mjs';
import { accessToken, request } from './matrix_user.mjs';
import { openUserSettings } from './settings_dialog.mjs';
import { signInOnDevHost, signOutItem, waitForHome } from './sign_in.mjs';
import { LIVE_TIMEOUT_MS, until } from './until.mjs';

const MESSAGE = 'The lamp is lit at dusk';
/** Setting recovery up waits until the room keys are in the backup. */
const SETUP_TIMEOUT_MS = 90_000;

async function useLanguage(page, user, language) {
  await page.evaluate((value) => localStorage.setItem('hv_language', value), language);
  await page.reload();
  await waitForHome(page, user.userId);
}

async function openRoom(page, name) {
  await page.locator('.hv-room-list [role="option"]', { hasText: name }).click({ timeout: LIVE_TIMEOUT_MS });
  await page.locator('.hv-room-pane-title', { hasText: name }).waitFor({ timeout: LIVE_TIMEOUT_MS });
  await page.locator('.hv-timeline').first().waitFor();
}

async function encryptionPage(page, language) {
  return language === 'de'
    ? openUserSettings(page, { label: 'Benutzereinstellungen', tab: 'Verschlüsselung' })
    : openUserSettings(page, { tab: 'Encryption' });
}

/** Saves the shown recovery key as a file through the browser's download, checks that the
 * dialog's button unlocked only then, closes the dialog and answers the key. */
async function saveShownKey(page, { save, saved }) {
  const dialog = page.locator('.hv-recovery-key-dialog');
  const key = (await dialog.locator('.hv-recovery-key').textContent({ timeout: SETUP_TIMEOUT_MS })).trim();
  const confirm = dialog.locator('.hv-dialog-footer button');
  assert.equal(await confirm.isDisabled(), true);
  const [download] = await Promise.all([page.waitForEvent('download'), dialog.getByRole('button', { name: save }).click()]);
  assert.equal(download.suggestedFilename(), 'halvorsine-recovery-key.txt');
  assert.equal(fs.readFileSync(await download.path(), 'utf8'), key);
  await dialog.getByText(saved).waitFor();
  assert.equal(await confirm.isDisabled(), false);
  return { key, dialog, confirm };
}

describe('recovery on the dev host', { timeout: 900_000 }, () => {
  let a;
  let first;
  let second;
  let devhostFirst;
  let devhostSecond;
  let oldKey;
  let newKey;

  before(async () => {
    a = await registerUser();
    const token = await accessToken(a);
    await request(token, 'POST', '/createRoom', {
      name: 'Lighthouse log',
      preset: 'private_chat',
      initial_state: [{ type: 'm.room.encryption', state_key: '', content: { algorithm: 'm.megolm.v1.aes-sha2' } }],
    });
    devhostFirst = await startDevHost({ testClass: false });
    devhostSecond = await startDevHost({ testClass: false });
    first = await openBrowser();
    second = await openBrowser();
  });
  after(async () => {
    await first?.close();
    await second?.close();
    await devhostFirst?.stop();
    await devhostSecond?.stop();
  });

  test('a new account is warned at sign-out, sets recovery up from the warning and saves its key', async () => {
    const page = first.page;
    await signInOnDevHost(page, devhostFirst, a);
    await openRoom(page, 'Lighthouse log');
    await page.getByTestId('composer-input').click();
    await page.keyboard.type(MESSAGE);
    await page.keyboard.press('Enter');
    await page.locator('.hv-timeline').getByText(MESSAGE).waitFor({ timeout: LIVE_TIMEOUT_MS });

    await (await signOutItem(page)).click();
    const warning = page.locator('.hv-sign-out-warning');
    await warning.getByText('Keep your encrypted history?').waitFor({ timeout: LIVE_TIMEOUT_MS });
    await screenshot(page, 'recovery-sign-out-warning-en');
    await page.keyboard.press('Escape');
    await warning.waitFor({ state: 'detached' });

    await useLanguage(page, a, 'de');
    await (await signOutItem(page)).click();
    await warning.getByText('Verschlüsselten Verlauf behalten?').waitFor({ timeout: LIVE_TIMEOUT_MS });
    await screenshot(page, 'recovery-sign-out-warning-de');
    await warning.getByRole('button', { name: 'Wiederherstellung einrichten' }).click();
    const dialog = page.locator('.hv-recovery-key-dialog');
    await dialog.getByText('Dein Wiederherstellungsschlüssel', { exact: true }).waitFor({ timeout: SETUP_TIMEOUT_MS });
    await screenshot(page, 'recovery-key-dialog-de');
    const shown = await saveShownKey(page, { save: 'Als Datei speichern', saved: 'In deinen Downloads gespeichert' });
    await screenshot(page, 'recovery-key-saved-de');
    await shown.confirm.click();
    await dialog.waitFor({ state: 'detached' });
    oldKey = shown.key;
    // Still signed in: the warning's set-up keeps the session.
    assert.equal(new URL(page.url()).pathname.startsWith('/welcome'), false);

    const settings = await encryptionPage(page, 'de');
    await settings.getByRole('button', { name: 'Wiederherstellungsschlüssel ändern' }).waitFor({ timeout: LIVE_TIMEOUT_MS });
    await screenshot(page, 'recovery-encryption-page-de');
  });

  test('the recovery key changes, and the new key shows once with the old one declared void', async () => {
    const page = first.page;
    await useLanguage(page, a, 'en');
    const settings = await encryptionPage(page, 'en');
    await settings.getByRole('button', { name: 'Change recovery key' }).click();
    const dialog = page.locator('.hv-recovery-key-dialog');
    await dialog.getByText('Your old recovery key no longer works.').waitFor({ timeout: SETUP_TIMEOUT_MS });
    await screenshot(page, 'recovery-key-dialog-en');
    const shown = await saveShownKey(page, { save: 'Save as file', saved: 'Saved to your downloads' });
    newKey = shown.key;
    assert.notEqual(newKey, oldKey);
    await shown.confirm.click();
    await dialog.waitFor({ state: 'detached' });
    await screenshot(page, 'recovery-encryption-page-en');
  });

  test('a second sign-in is told the old key is wrong, unlocks with the new one and reads the old message', async () => {
    const page = second.page;
    await signInOnDevHost(page, devhostSecond, a);
    await useLanguage(page, a, 'de');
    let settings = await encryptionPage(page, 'de');
    await settings.getByRole('button', { name: 'Wiederherstellungsschlüssel verwenden' }).click({ timeout: LIVE_TIMEOUT_MS });
    const entry = page.getByRole('dialog', { name: 'Wiederherstellungsschlüssel eingeben' });
    await entry.waitFor();
    await screenshot(page, 'recovery-key-entry-de');
    await entry.getByRole('button', { name: 'Abbrechen' }).click();
    await entry.waitFor({ state: 'detached' });

    await useLanguage(page, a, 'en');
    settings = await encryptionPage(page, 'en');
    await screenshot(page, 'recovery-encryption-page-locked-en');
    await settings.getByRole('button', { name: 'Use recovery key' }).click({ timeout: LIVE_TIMEOUT_MS });
    const field = page.getByRole('textbox', { name: 'Enter your recovery key' });
    await field.fill(oldKey);
    await page.getByRole('button', { name: 'Unlock' }).click();
    await page.getByText('That recovery key is wrong. Check it and try again.').waitFor({ timeout: LIVE_TIMEOUT_MS });
    assert.equal(await field.inputValue(), oldKey);
    await screenshot(page, 'recovery-key-entry-wrong-en');

    await field.fill(`  ${newKey}\n`);
    await page.getByRole('button', { name: 'Unlock' }).click();
    // The recovery ends in one toast; whatever it says is the outcome.
    const outcome = page.locator('.hv-toast-message').last();
    await field.waitFor({ state: 'detached', timeout: SETUP_TIMEOUT_MS });
    assert.equal(await outcome.textContent(), 'This session is verified.');
    await settings.getByRole('button', { name: 'Change recovery key' }).waitFor({ timeout: LIVE_TIMEOUT_MS });
    // Neither key, nor any part of one, is kept in the page's storage.
    const stored = await page.evaluate(() => JSON.stringify({ ...localStorage, ...sessionStorage }));
    for (const key of [oldKey, newKey]) {
      assert.equal(stored.includes(key), false);
      assert.equal(stored.includes(key.replaceAll(' ', '')), false);
    }

    await page.locator('.hv-us-dialog .hv-dialog-title-row button').last().click();
    await page.locator('.hv-us-dialog').waitFor({ state: 'detached' });
    await openRoom(page, 'Lighthouse log');
    await until(async () => assert.equal(await page.locator('.hv-timeline').getByText(MESSAGE).count(), 1), 60_000);
    await screenshot(page, 'recovery-history-read-en');
  });
});
