// OAuth sign-in from the welcome screen against a homeserver of its own that delegates sign-in
// to the test authorization server: the "Continue to sign in" button, the wait while the
// server's page is open in a new tab (stopped once, then walked through), the page the browser
// comes back to, and the signed-in frame. In English and German, with screenshots.
import assert from 'node:assert/strict';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { artifacts, enterDevHost, screenshot, useDevHostPage } from './devhost.mjs';
import { chooseTestServer, waitForHome } from './sign_in.mjs';
import { markWhatsNewSeen } from './whats_new_seen.mjs';
import { signInAtProvider, startSsoHomeserver } from './sso_homeserver.mjs';

const SIGN_IN_TIMEOUT_MS = 60_000;
const OAUTH_BUTTON = '.hv-sign-in-actions button.hv-button';

async function chooseLanguage(page, index) {
  await page.locator('.hv-welcome-footer button.hv-select').click();
  await page.locator('[role="option"]').nth(index).click();
}

/** Presses the OAuth button; answers the new tab the server's page opened in. */
async function pressContinue(page) {
  const opened = page.context().waitForEvent('page', { timeout: SIGN_IN_TIMEOUT_MS });
  await page.locator(OAUTH_BUTTON).first().click();
  return opened;
}

describe('OAuth sign-in from the welcome screen', { timeout: 300_000 }, () => {
  let devhost;
  let page;
  let server;
  useDevHostPage((started) => ({ devhost, page } = started));
  before(async () => {
    server = await startSsoHomeserver(path.join(artifacts, 'e2e-web-oauth-homeserver.log'), 'oauth');
  });
  after(async () => {
    await server?.stop();
  });

  for (const [language, index, buttonText, waitText, cancelText] of [
    ['en', 0, 'Continue to sign in', 'Opening your browser...', 'Cancel'],
    ['de', 1, 'Weiter zur Anmeldung', 'Dein Browser wird geöffnet...', 'Abbrechen'],
  ]) {
    test(`offers the server's sign-in, shows the wait and can stop it (${language})`, async () => {
      await enterDevHost(page, devhost, '/welcome');
      await chooseLanguage(page, index);
      await chooseTestServer(page, server.base_url);
      const button = page.locator(OAUTH_BUTTON).first();
      await button.waitFor();
      assert.equal(await button.textContent(), buttonText);
      assert.equal(await page.locator('input[autocomplete="current-password"]').count(), 0);
      await screenshot(page, `oauth-form-${language}`);

      const tab = await pressContinue(page);
      await tab.locator('h1', { hasText: 'Sign in' }).waitFor({ timeout: SIGN_IN_TIMEOUT_MS });
      assert.equal(await button.textContent(), waitText);
      assert.equal(await button.isDisabled(), true);
      await screenshot(page, `oauth-waiting-${language}`);

      await tab.close();
      await page.locator('.hv-sso-waiting button', { hasText: cancelText }).click();
      await page.locator('.hv-sso-waiting').waitFor({ state: 'detached' });
      assert.equal(await button.textContent(), buttonText);
      assert.equal(await button.isEnabled(), true);
    });
  }

  // In German: the page the browser comes back to speaks the program's language.
  test('signs in at the server in the new tab and ends signed in (de)', async () => {
    await enterDevHost(page, devhost, '/welcome');
    await chooseLanguage(page, 1);
    await chooseTestServer(page, server.base_url);
    await page.locator(OAUTH_BUTTON).first().waitFor();
    await markWhatsNewSeen(page, server.ssoUserId);
    const tab = await pressContinue(page);
    await signInAtProvider(tab, server.oidc, SIGN_IN_TIMEOUT_MS);

    // The server sends the tab to the program's loopback listener, which answers it.
    await tab.waitForURL(/^http:\/\/127\.0\.0\.1:\d+\/callback\?code=/, { timeout: SIGN_IN_TIMEOUT_MS });
    const heading = tab.locator('h1');
    await heading.waitFor({ timeout: SIGN_IN_TIMEOUT_MS });
    assert.equal(await heading.textContent(), 'Du bist angemeldet');
    await screenshot(tab, 'oauth-returned-de');
    await tab.close();

    await waitForHome(page, server.ssoUserId);
    await screenshot(page, 'oauth-signed-in-de');
    const stored = await page.evaluate(() => ({
      accounts: JSON.parse(localStorage.getItem('halvorsine.accounts')),
      all: JSON.stringify({ ...localStorage }),
    }));
    assert.equal(stored.accounts.active, server.ssoUserId);
    const clientId = await page.evaluate(
      (url) => localStorage.getItem(`hv_oidc_client_id_${url}/`),
      server.base_url,
    );
    assert.ok(clientId, 'the client id is kept for the next sign-in');
    assert.doesNotMatch(stored.all, /accessToken|refreshToken|code=/);
  });
});
