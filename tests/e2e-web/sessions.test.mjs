// The sessions page of the user settings in Chromium through the dev host: A is signed in in
// the browser and once more by HTTP, sees both sessions with this one first, renames the other
// one (read back from the server's device list) and removes it behind the password, after which
// the other session's token no longer works. Screenshots of the page and of the removal's
// re-authentication, in English and German. A verification of another session asked from its row
// reaches that session.
import assert from 'node:assert/strict';
import { before, describe, test } from 'node:test';

import { screenshot, useDevHostPage } from './devhost.mjs';
import { uploadDeviceKeys } from './device_keys.mjs';
import { homeserver, registerUser, tokenAccepted } from './homeserver.mjs';
import { request } from './matrix_user.mjs';
import { openUserSettings } from './settings_dialog.mjs';
import { signInOnDevHost, waitForHome } from './sign_in.mjs';
import { LIVE_TIMEOUT_MS, until } from './until.mjs';

/** A second session of the user, signed in by HTTP under a device name; answers its token and
 * device id. */
async function httpSession(user, deviceName) {
  const response = await fetch(`${homeserver().base_url}/_matrix/client/v3/login`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({
      type: 'm.login.password',
      identifier: { type: 'm.id.user', user: user.localpart },
      password: user.password,
      initial_device_display_name: deviceName,
    }),
  });
  const answer = await response.json();
  assert.equal(response.status, 200, JSON.stringify(answer));
  return { token: answer.access_token, deviceId: answer.device_id };
}

async function sessionsPageIn(page, user, language) {
  await page.evaluate((code) => localStorage.setItem('hv_language', code), language);
  await page.reload();
  await waitForHome(page, user.userId);
  return language === 'de'
    ? openUserSettings(page, { label: 'Benutzereinstellungen', tab: 'Sitzungen' })
    : openUserSettings(page, { tab: 'Sessions' });
}

describe('the sessions page on the dev host', { timeout: 600_000 }, () => {
  let page;
  let a;

  let devhost;
  useDevHostPage((started) => {
    ({ page, devhost } = started);
  });

  let other;
  before(async () => {
    a = await registerUser();
    await signInOnDevHost(page, devhost, a);
    other = await httpSession(a, 'Ferry terminal');
  });

  test('A sees both sessions, renames the other one and removes it with the password', async () => {
    const dialog = await sessionsPageIn(page, a, 'en');
    const current = dialog.getByRole('region', { name: 'Current session' }).getByTestId('session-row');
    const others = dialog.getByRole('region', { name: 'Other sessions' });
    const row = others.locator(`[data-device-id="${other.deviceId}"]`);
    await row.getByText('Ferry terminal').waitFor({ timeout: LIVE_TIMEOUT_MS });
    assert.equal(await current.count(), 1);
    assert.notEqual(await current.getAttribute('data-device-id'), other.deviceId);
    // The current session offers sign-out, never removal.
    await current.getByRole('button', { name: 'More' }).click();
    await page.getByRole('menuitem', { name: 'Sign out' }).waitFor();
    assert.equal(await page.getByRole('menuitem', { name: 'Remove' }).count(), 0);
    await page.keyboard.press('Escape');

    await row.getByRole('button', { name: 'Show details' }).click();
    await row.getByText(other.deviceId).waitFor();
    // The server notes a session's address once it has made a request; the list reads it on
    // a refresh.
    assert.ok(await tokenAccepted(other.token));
    await until(async () => {
      await others.getByRole('button', { name: 'Refresh' }).click();
      assert.ok(await row.getByText('127.0.0.1').isVisible());
    });
    await screenshot(page, 'sessions-page-en');

    await row.getByRole('button', { name: 'More' }).click();
    await page.getByRole('menuitem', { name: 'Rename' }).click();
    const field = row.getByLabel('Rename');
    await field.fill('  Harbour kiosk  ');
    await field.press('Enter');
    await row.getByText('Harbour kiosk').first().waitFor({ timeout: LIVE_TIMEOUT_MS });
    await until(async () => {
      const device = await request(other.token, 'GET', `/devices/${encodeURIComponent(other.deviceId)}`);
      assert.equal(device.display_name, 'Harbour kiosk');
    });

    await row.getByRole('button', { name: 'More' }).click();
    await page.getByRole('menuitem', { name: 'Remove' }).click();
    const question = page.getByRole('dialog', { name: 'Remove session' });
    await question.getByText('Remove Harbour kiosk?').waitFor();
    await question.getByRole('button', { name: 'Remove' }).click();
    const panel = others.locator('.hv-reauth');
    await panel.waitFor({ timeout: LIVE_TIMEOUT_MS });
    await screenshot(page, 'sessions-reauth-en');

    // A wrong password keeps the panel open with its error and an empty field.
    const password = panel.locator('input[type="password"]');
    await password.fill(`${a.password}-wrong`);
    await panel.getByRole('button', { name: 'Remove' }).click();
    await panel.getByRole('alert').waitFor({ timeout: LIVE_TIMEOUT_MS });
    assert.equal(await password.inputValue(), '');
    assert.ok(await tokenAccepted(other.token));

    await password.fill(a.password);
    await panel.getByRole('button', { name: 'Remove' }).click();
    await page.getByText('Session removed').waitFor({ timeout: LIVE_TIMEOUT_MS });
    await row.waitFor({ state: 'detached', timeout: LIVE_TIMEOUT_MS });
    await until(async () => assert.equal(await tokenAccepted(other.token), false));
  });

  test('A asks to verify another session from the list, and the request reaches that session', async () => {
    const office = await httpSession(a, 'Quay office');
    await uploadDeviceKeys(office.token, a.userId, office.deviceId);
    const dialog = await sessionsPageIn(page, a, 'en');
    const others = dialog.getByRole('region', { name: 'Other sessions' });
    const verify = others.locator(`[data-device-id="${office.deviceId}"]`).getByRole('button', { name: 'Verify', exact: true });
    // The list learns of the new device's keys with the next read of it.
    await until(async () => {
      if (!(await verify.isVisible())) await others.getByRole('button', { name: 'Refresh' }).click();
      assert.ok(await verify.isVisible());
    });
    await verify.click();
    const emoji = page.getByRole('dialog', { name: 'Verify session' });
    await emoji.waitFor({ timeout: LIVE_TIMEOUT_MS });
    let since = null;
    let requested = false;
    await until(async () => {
      const answer = await request(office.token, 'GET', `/sync?timeout=0${since ? `&since=${encodeURIComponent(since)}` : ''}`);
      since = answer.next_batch;
      requested ||= (answer.to_device?.events ?? []).some((event) => event.type === 'm.key.verification.request' && event.sender === a.userId);
      assert.ok(requested, 'the verification request did not reach the other session');
    });
    await screenshot(page, 'sessions-verify-en');
    await emoji.getByRole('button', { name: 'Cancel' }).click();
    await emoji.waitFor({ state: 'detached' });
  });

  test('the page and the removal read in German', async () => {
    const third = await httpSession(a, 'Leuchtturm');
    const dialog = await sessionsPageIn(page, a, 'de');
    const others = dialog.getByRole('region', { name: 'Andere Sitzungen' });
    const row = others.locator(`[data-device-id="${third.deviceId}"]`);
    await row.getByText('Leuchtturm').waitFor({ timeout: LIVE_TIMEOUT_MS });
    await row.getByRole('button', { name: 'Details anzeigen' }).click();
    await screenshot(page, 'sessions-page-de');

    // Several at once: the selection's button removes them in one request.
    await row.getByRole('checkbox').check();
    await others.getByRole('button', { name: '1 Sitzung entfernen' }).click();
    await page.getByRole('dialog', { name: 'Sitzung entfernen' }).getByRole('button', { name: 'Entfernen' }).click();
    const panel = others.locator('.hv-reauth');
    await panel.waitFor({ timeout: LIVE_TIMEOUT_MS });
    await screenshot(page, 'sessions-reauth-de');
    await panel.getByRole('button', { name: 'Abbrechen' }).click();
    await panel.waitFor({ state: 'detached' });
    // Cancelled: the session is still there.
    assert.ok(await tokenAccepted(third.token));
    await row.waitFor();
  });
});
