// The welcome screen with a server typed without its scheme: the plain-HTTP test homeserver
// typed as "127.0.0.1:PORT" is tried over https, which it does not speak. The check ends soon
// with the reason, the fields stay and keep what was typed, a sign-in tried anyway fails with a
// message and loses nothing, and after signing in and out the screen offers the last server.
// In English and German, with screenshots.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';

import { enterDevHost, screenshot, useDevHostPage } from './devhost.mjs';
import { homeserver, registerUser } from './homeserver.mjs';
import { signIn, waitForHome } from './sign_in.mjs';

const SIGN_IN_TIMEOUT_MS = 60_000;
/** Far below the half minute a handshake with a plain-HTTP server used to hang for, and long
 * enough for a busy machine. */
const PROBLEM_TIMEOUT_MS = 20_000;

const fieldValue = (page, autocomplete) => page.locator(`input[autocomplete="${autocomplete}"]`).inputValue();

async function chooseLanguage(page, index) {
  await page.locator('.hv-welcome-footer button.hv-select').click();
  await page.locator('[role="option"]').nth(index).click();
}

/** Types the address into the custom server field and, while the server is checked, the
 * account's name and password. */
async function typeWhileChecking(page, address, user) {
  await page.locator('.hv-server-picker button.hv-select').click();
  await page.locator('[role="option"]').last().click();
  await page.locator('.hv-server-picker input').fill(address);
  await page.locator('.hv-sign-in-status').waitFor();
  await page.locator('input[autocomplete="username"]').fill(user.localpart);
  await page.locator('input[autocomplete="current-password"]').fill(user.password);
}

describe('the welcome screen with a server typed without its scheme', { timeout: 300_000 }, () => {
  let devhost;
  let page;
  useDevHostPage((started) => ({ devhost, page } = started));

  for (const [language, index, failedText, reason] of [
    ['en', 0, "Couldn't reach this server.", 'This server speaks plain HTTP, not HTTPS. Type its address with http:// in front.'],
    ['de', 1, 'Dieser Server ist nicht erreichbar.', 'Dieser Server spricht unverschlüsseltes HTTP, kein HTTPS. Gib seine Adresse mit http:// davor ein.'],
  ]) {
    test(`says why the server failed and keeps the fields (${language})`, async () => {
      const user = await registerUser();
      const bare = homeserver().base_url.replace(/^http:\/\//, '');
      await enterDevHost(page, devhost, '/welcome');
      await page.evaluate(() => localStorage.removeItem('hv_last_server'));
      await page.reload();
      await chooseLanguage(page, index);
      await typeWhileChecking(page, bare, user);

      const problem = page.locator('.hv-sign-in-server-problem');
      await problem.waitFor({ timeout: PROBLEM_TIMEOUT_MS });
      assert.equal(await problem.textContent(), failedText + reason);
      assert.equal(await fieldValue(page, 'username'), user.localpart);
      assert.equal(await fieldValue(page, 'current-password'), user.password);
      assert.equal(await page.locator('.hv-server-picker input').inputValue(), bare);
      await screenshot(page, `welcome-server-problem-${language}`);

      // Trying anyway fails with a message and keeps both fields.
      await page.locator('form.hv-sign-in-fields button[type="submit"]').click();
      const error = page.locator('.hv-sign-in-error');
      await error.waitFor({ timeout: PROBLEM_TIMEOUT_MS });
      assert.equal(await error.textContent(), reason);
      assert.equal(await fieldValue(page, 'username'), user.localpart);
      assert.equal(await fieldValue(page, 'current-password'), user.password);
      await screenshot(page, `welcome-sign-in-failed-${language}`);
    });
  }

  test('offers the server last signed in to after signing out', async () => {
    const user = await registerUser();
    const { base_url: baseUrl } = homeserver();
    await enterDevHost(page, devhost, '/welcome');
    await chooseLanguage(page, 0);
    await signIn(page, baseUrl, user);
    await waitForHome(page, user.userId);
    await page.locator('.hv-user-panel-settings').click();
    await page.locator('[role="menuitem"]').last().click();
    await page.waitForURL((url) => url.pathname === '/welcome', { timeout: SIGN_IN_TIMEOUT_MS });
    const address = page.locator('.hv-server-picker input');
    await address.waitFor();
    assert.equal(await address.inputValue(), baseUrl);
    await page.waitForFunction(() => !document.querySelector('.hv-sign-in-status'));
    assert.equal(await page.locator('.hv-sign-in-server-problem').count(), 0);
    await screenshot(page, 'welcome-last-server-en');
  });
});
