// Single sign-on from the welcome screen against a homeserver of its own with the test OpenID
// provider: the provider's buttons, the wait while the provider's page is open in a new tab
// (stopped once, then walked through), the page the browser comes back to, and the signed-in
// frame. In English and German, with screenshots.
import assert from 'node:assert/strict';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { artifacts, enterDevHost, screenshot, useDevHostPage } from './devhost.mjs';
import { chooseTestServer, waitForHome } from './sign_in.mjs';
import { markWhatsNewSeen } from './whats_new_seen.mjs';
import { signInAtProvider, startSsoHomeserver } from './sso_homeserver.mjs';

const SIGN_IN_TIMEOUT_MS = 60_000;
const PROVIDER_BUTTON = '.hv-sso-buttons button.hv-button';

async function chooseLanguage(page, index) {
  await page.locator('.hv-welcome-footer button.hv-select').click();
  await page.locator('[role="option"]').nth(index).click();
}

/** Presses the provider's button; answers the new tab the provider's page opened in. */
async function pressProvider(page) {
  const opened = page.context().waitForEvent('page', { timeout: SIGN_IN_TIMEOUT_MS });
  await page.locator(PROVIDER_BUTTON).first().click();
  return opened;
}

describe('single sign-on from the welcome screen', { timeout: 300_000 }, () => {
  let devhost;
  let page;
  let server;
  useDevHostPage((started) => ({ devhost, page } = started));
  before(async () => {
    server = await startSsoHomeserver(path.join(artifacts, 'e2e-web-sso-homeserver.log'));
  });
  after(async () => {
    await server?.stop();
  });

  for (const [language, index, buttonText, waitText, cancelText] of [
    ['de', 1, 'Weiter mit Test provider', 'Dein Browser wird geöffnet...', 'Abbrechen'],
    ['en', 0, 'Continue with Test provider', 'Opening your browser...', 'Cancel'],
  ]) {
    test(`offers the provider, shows the wait and can stop it (${language})`, async () => {
      await enterDevHost(page, devhost, '/welcome');
      await chooseLanguage(page, index);
      await chooseTestServer(page, server.base_url);
      const button = page.locator(PROVIDER_BUTTON);
      await button.first().waitFor();
      assert.deepEqual(await button.allTextContents(), [buttonText]);
      await screenshot(page, `sso-form-${language}`);

      await markWhatsNewSeen(page, server.ssoUserId);
    const tab = await pressProvider(page);
      await tab.locator('h1', { hasText: 'Sign in' }).waitFor({ timeout: SIGN_IN_TIMEOUT_MS });
      assert.equal(await button.textContent(), waitText);
      assert.equal(await button.isDisabled(), true);
      await screenshot(page, `sso-waiting-${language}`);

      await tab.close();
      await page.locator('.hv-sso-waiting button', { hasText: cancelText }).click();
      await page.locator('.hv-sso-waiting').waitFor({ state: 'detached' });
      assert.equal(await button.textContent(), buttonText);
      assert.equal(await button.isEnabled(), true);
    });
  }

  // In German: the page the browser comes back to speaks the program's language.
  test('signs in at the provider in the new tab and ends signed in (de)', async () => {
    await enterDevHost(page, devhost, '/welcome');
    await chooseLanguage(page, 1);
    await chooseTestServer(page, server.base_url);
    await page.locator(PROVIDER_BUTTON).first().waitFor();
    const tab = await pressProvider(page);
    await signInAtProvider(tab, server.oidc, SIGN_IN_TIMEOUT_MS);

    // The homeserver sends the tab to the program's loopback listener, which answers it.
    await tab.waitForURL(/^http:\/\/127\.0\.0\.1:\d+\/callback\?loginToken=/, { timeout: SIGN_IN_TIMEOUT_MS });
    const heading = tab.locator('h1');
    await heading.waitFor({ timeout: SIGN_IN_TIMEOUT_MS });
    assert.equal(await heading.textContent(), 'Du bist angemeldet');
    await screenshot(tab, 'sso-returned-de');
    await tab.close();

    await waitForHome(page, server.ssoUserId);
    await screenshot(page, 'sso-signed-in-de');
    const stored = await page.evaluate(() => JSON.parse(localStorage.getItem('halvorsine.accounts')));
    assert.equal(stored.active, server.ssoUserId);
    assert.doesNotMatch(JSON.stringify(stored), /accessToken|loginToken/);
  });
});
