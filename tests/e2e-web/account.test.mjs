// The account page of the user settings against the run's throwaway homeserver, in Chromium
// through the dev host, with users A and B each in a browser of their own: A changes the display
// name and avatar and B sees both; A sets a custom status and B sees it in the members list; A
// changes the password behind the server's re-authentication and signs in with the new one; A
// adds an e-mail address with the code the homeserver mails, and removes it; a throwaway account
// deactivates itself; A adds a second account and switches between the two. Screenshots of the
// page, the re-authentication panel, the custom status dialog and the switcher, in English and
// German.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { openBrowser, screenshot, startDevHost } from './devhost.mjs';
import { homeserver, registerUser } from './homeserver.mjs';
import { readableMail, startMailCatcher } from './mail_catcher.mjs';
import { openMembers, rowOf } from './members_panel.mjs';
import { png } from './raw_user.mjs';
import { openUserSettings } from './settings_dialog.mjs';
import { signIn, signInOnDevHost, waitForHome } from './sign_in.mjs';
import { twoUsersInARoom } from './two_users.mjs';
import { LIVE_TIMEOUT_MS, until } from './until.mjs';

const NEW_NAME = 'Harbour Master';
const STATUS = 'Charting the northern bay';

/** Reloads the page in `language` (the user's home frame back) and opens the account page. */
async function accountPageIn(page, language, user) {
  await page.evaluate((code) => localStorage.setItem('hv_language', code), language);
  await page.reload();
  await waitForHome(page, user.userId);
  return openUserSettings(page, { label: language === 'de' ? 'Benutzereinstellungen' : 'User Settings' });
}

/** Whether the homeserver takes the password of the user's localpart. */
async function passwordWorks(localpart, password) {
  const response = await fetch(`${homeserver().base_url}/_matrix/client/v3/login`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ type: 'm.login.password', identifier: { type: 'm.id.user', user: localpart }, password }),
  });
  return response.status === 200;
}

describe('the account page on the dev host', { timeout: 900_000 }, () => {
  let users;
  let pageA;
  let pageB;
  let a;
  let b;
  let roomId;

  before(async () => {
    users = await twoUsersInARoom('Chart room');
    ({ a, b, roomId, pageA, pageB } = users);
  });

  after(async () => {
    await users?.close();
  });

  test('A changes the display name and avatar, and B sees both', async () => {
    const dialog = await openUserSettings(pageA);
    const name = dialog.locator('#hv-account-display-name');
    await name.fill(`  ${NEW_NAME}  `);
    await dialog.getByRole('button', { name: 'Save', exact: true }).click();
    await until(async () => assert.equal(await name.inputValue(), NEW_NAME));
    const avatar = dialog.getByTestId('account-avatar');
    // Without an avatar the avatar opens the file chooser at once.
    const [chooser] = await Promise.all([pageA.waitForEvent('filechooser'), avatar.locator('.hv-avatar').click()]);
    await chooser.setFiles({ name: 'compass.png', mimeType: 'image/png', buffer: png(64, 64) });
    await avatar.locator('img.hv-avatar-image').waitFor({ timeout: LIVE_TIMEOUT_MS });
    assert.equal(await dialog.getByTestId('account-user-id').innerText(), a.userId);
    await screenshot(pageA, 'account-page-en');

    await openMembers(pageB, roomId);
    const row = rowOf(pageB, a.userId);
    await row.getByText(NEW_NAME).waitFor({ timeout: LIVE_TIMEOUT_MS });
    await row.locator('img.hv-avatar-image').waitFor({ timeout: LIVE_TIMEOUT_MS });

    await accountPageIn(pageA, 'de', a);
    await pageA.locator('.hv-us-dialog [data-testid="account-avatar"] img.hv-avatar-image').waitFor({ timeout: LIVE_TIMEOUT_MS });
    await screenshot(pageA, 'account-page-de');
  });

  test('A sets a custom status and B sees it in the members list', async () => {
    // Still in German: the dialog from the user panel's presence menu.
    await pageA.keyboard.press('Escape');
    await pageA.locator('.hv-us-dialog').waitFor({ state: 'detached' });
    await pageA.locator('.hv-user-panel').click({ button: 'right' });
    await pageA.getByRole('menuitem', { name: 'Eigenen Status festlegen' }).click();
    const statusDialog = pageA.locator('.hv-status-dialog');
    await statusDialog.getByLabel('Was gibt’s?').fill('Auf See');
    await screenshot(pageA, 'custom-status-dialog-de');
    await statusDialog.getByRole('button', { name: 'Abbrechen' }).click();
    await statusDialog.waitFor({ state: 'detached' });

    const dialog = await accountPageIn(pageA, 'en', a);
    await dialog.getByRole('button', { name: 'Set a custom status' }).click();
    await statusDialog.getByLabel("What's up?").fill(`  ${STATUS}  `);
    await screenshot(pageA, 'custom-status-dialog-en');
    await pageA.keyboard.press('Enter');
    await statusDialog.waitFor({ state: 'detached' });
    assert.equal(await dialog.getByTestId('account-custom-status').innerText(), STATUS);
    await dialog.getByRole('button', { name: 'Edit custom status' }).waitFor();
    await pageA.keyboard.press('Escape');
    await pageA.getByTestId('user-panel-status').getByText(STATUS).waitFor();

    // B reads a status when the row shows and again each minute: a fresh page reads it at once.
    await pageB.reload();
    await waitForHome(pageB, b.userId);
    await openMembers(pageB, roomId);
    await rowOf(pageB, a.userId).locator('.hv-member-status', { hasText: STATUS }).waitFor({ timeout: LIVE_TIMEOUT_MS });
  });

  test('A adds an e-mail address with the mailed code and removes it again', async () => {
    const catcher = await startMailCatcher();
    try {
      const dialog = await accountPageIn(pageA, 'en', a);
      const section = dialog.getByRole('region', { name: 'Email' });
      await section.getByText('No email addresses added.').waitFor({ timeout: LIVE_TIMEOUT_MS });
      const address = `${a.localpart}@example.org`;
      await section.getByLabel('Email address').fill(` ${address} `);
      await section.getByRole('button', { name: 'Add', exact: true }).click();
      await section.getByLabel('Validation code').waitFor({ timeout: LIVE_TIMEOUT_MS });
      const mail = readableMail(await catcher.next());
      const code = mail.match(/add_threepid\/email\/submit_token\?[^"\s<]*?token=([^&"\s<]+)/)?.[1];
      assert.ok(code, 'the mail carries a validation token');
      await section.getByLabel('Validation code').fill(code);
      await section.getByRole('button', { name: 'Verify' }).click();
      // Adding an address is guarded by the password.
      const panel = section.locator('.hv-reauth');
      await panel.waitFor({ timeout: LIVE_TIMEOUT_MS });
      await panel.locator('input[type="password"]').fill(a.password);
      await panel.getByRole('button', { name: 'Verify' }).click();
      await pageA.getByText('Email added successfully').waitFor({ timeout: LIVE_TIMEOUT_MS });
      const listed = section.getByTestId('account-emails');
      await listed.getByText(address).waitFor({ timeout: LIVE_TIMEOUT_MS });
      await screenshot(pageA, 'account-email-en');

      await listed.getByRole('button', { name: 'Remove Email' }).click();
      const question = pageA.locator('.hv-dialog', { hasText: `Are you sure you want to remove ${address}?` });
      await question.getByRole('button', { name: 'Remove Email' }).click();
      await section.getByText('No email addresses added.').waitFor({ timeout: LIVE_TIMEOUT_MS });
      await pageA.keyboard.press('Escape');
    } finally {
      await catcher.stop();
    }
  });

  test('A changes the password behind the re-authentication and signs in with the new one', async () => {
    const dialog = await openUserSettings(pageA);
    const section = dialog.getByRole('region', { name: 'Password' });
    const newPassword = `${a.password}-renewed`;
    await section.getByLabel('New password', { exact: true }).fill('short12');
    await section.getByLabel('Confirm new password').fill('short12');
    await section.getByRole('button', { name: 'Change Password' }).click();
    await section.getByText('Password must be at least 8 characters').waitFor();
    await section.getByLabel('New password', { exact: true }).fill(newPassword);
    await section.getByLabel('Confirm new password').fill(newPassword);
    await section.getByRole('button', { name: 'Change Password' }).click();

    const panel = section.locator('.hv-reauth');
    await panel.waitFor({ timeout: LIVE_TIMEOUT_MS });
    await panel.locator('input[type="password"]').fill('not the password');
    await panel.getByRole('button', { name: 'Change Password' }).click();
    await panel.getByText('Incorrect password or session removal failed.').waitFor({ timeout: LIVE_TIMEOUT_MS });
    assert.equal(await panel.locator('input[type="password"]').inputValue(), '', 'the refused password is cleared');
    await screenshot(pageA, 'account-reauth-en');
    await panel.locator('input[type="password"]').fill(a.password);
    await panel.getByRole('button', { name: 'Change Password' }).click();
    await pageA.getByText('Password changed successfully').waitFor({ timeout: LIVE_TIMEOUT_MS });
    assert.equal(await section.getByLabel('New password', { exact: true }).inputValue(), '');
    assert.equal(await passwordWorks(a.localpart, newPassword), true, 'the new password signs in');
    assert.equal(await passwordWorks(a.localpart, a.password), false, 'the old one no longer does');
    a = { ...a, password: newPassword };

    // The panel in German, left with Cancel.
    const german = await accountPageIn(pageA, 'de', a);
    const passwordDe = german.getByRole('region', { name: 'Passwort' });
    await passwordDe.getByLabel('Neues Passwort', { exact: true }).fill(`${newPassword}-2`);
    await passwordDe.getByLabel('Neues Passwort bestätigen').fill(`${newPassword}-2`);
    await passwordDe.getByRole('button', { name: 'Passwort ändern' }).click();
    await passwordDe.locator('.hv-reauth').waitFor({ timeout: LIVE_TIMEOUT_MS });
    await screenshot(pageA, 'account-reauth-de');
    await passwordDe.getByRole('button', { name: 'Abbrechen' }).click();
    await passwordDe.locator('.hv-reauth').waitFor({ state: 'detached' });
    assert.equal(await passwordWorks(a.localpart, newPassword), true, 'a cancelled change changes nothing');
  });

  test('a throwaway account deactivates itself and ends signed out', async () => {
    const c = await registerUser();
    const devhostC = await startDevHost({ testClass: false });
    const browserC = await openBrowser();
    try {
      const page = browserC.page;
      await signInOnDevHost(page, devhostC, c);
      const dialog = await openUserSettings(page);
      const section = dialog.getByRole('region', { name: 'Deactivate Account' });
      await section.getByRole('button', { name: 'Deactivate Account' }).click();
      await section.getByLabel('Erase all data (GDPR)').check();
      await section.getByRole('button', { name: 'Deactivate Account' }).click();
      await page.locator('.hv-dialog').getByRole('button', { name: 'Deactivate Account' }).last().click();
      const panel = section.locator('.hv-reauth');
      await panel.waitFor({ timeout: LIVE_TIMEOUT_MS });
      await panel.locator('input[type="password"]').fill(c.password);
      await panel.getByRole('button', { name: 'Deactivate Account' }).click();
      await page.waitForURL((url) => url.pathname === '/welcome', { timeout: LIVE_TIMEOUT_MS });
      assert.equal(await passwordWorks(c.localpart, c.password), false, 'the account is gone');
    } finally {
      await browserC.close();
      await devhostC.stop();
    }
  });

  test('A adds a second account and switches between the two from the switcher', async () => {
    const d = await registerUser();
    const dialog = await accountPageIn(pageA, 'en', a);
    await dialog.locator('.hv-switcher-button').click();
    const menu = pageA.getByRole('menu');
    await menu.getByRole('menuitem', { name: /Add account/ }).waitFor();
    await screenshot(pageA, 'account-switcher-en');
    await menu.getByRole('menuitem', { name: /Add account/ }).click();
    await pageA.waitForURL((url) => url.pathname === '/welcome' && url.search === '?add=1');
    await signIn(pageA, homeserver().base_url, d);
    await waitForHome(pageA, d.userId);

    const second = await openUserSettings(pageA);
    await second.locator('.hv-switcher-button').click();
    const items = pageA.getByRole('menuitem');
    await items.filter({ hasText: a.userId }).waitFor();
    await items.filter({ hasText: d.userId }).locator('svg[aria-label="✓"]').waitFor();
    await items.filter({ hasText: a.userId }).click();
    await waitForHome(pageA, a.userId);
    // The own card, opened from the user panel, carries the switcher too.
    await pageA.locator('.hv-user-panel-identity').click();
    await pageA.getByTestId('profile-popup').locator('.hv-switcher-button', { hasText: NEW_NAME }).waitFor({ timeout: LIVE_TIMEOUT_MS });
    await pageA.keyboard.press('Escape');
    await pageA.getByTestId('profile-popup').waitFor({ state: 'detached' });

    await pageA.evaluate(() => localStorage.setItem('hv_language', 'de'));
    await pageA.reload();
    await waitForHome(pageA, a.userId);
    const german = await openUserSettings(pageA, { label: 'Benutzereinstellungen' });
    await german.locator('.hv-switcher-button').click();
    await pageA.getByRole('menuitem').filter({ hasText: d.userId }).waitFor();
    await pageA.getByRole('menuitem').filter({ hasText: a.userId }).locator('svg[aria-label="✓"]').waitFor();
    await screenshot(pageA, 'account-switcher-de');
    // Keys alone: Escape closes the menu, and the next one the dialog.
    await pageA.keyboard.press('Escape');
    await pageA.getByRole('menu').waitFor({ state: 'detached' });
    await pageA.keyboard.press('Escape');
    await pageA.locator('.hv-us-dialog').waitFor({ state: 'detached' });
  });
});
