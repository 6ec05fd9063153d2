// Single sign-on in the real shell: the shell's system-browser opener is pointed at a stand-in
// browser program (the desktop's default handler of http addresses, set in this run's own XDG
// folders), which only notes the address; a headless Chromium then walks the test OpenID
// provider's pages from that address, and the homeserver sends it back to the shell's loopback
// listener, which hands the return to the page. Against a homeserver of the test's own.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { openBrowser } from '../e2e-web/devhost.mjs';
import { signInAtProvider, startSsoHomeserver } from '../e2e-web/sso_homeserver.mjs';
import { artifacts, NEEDS_SECRET_SERVICE, useShellSession } from './shell_session.mjs';
import { seenReleaseOf, storeSeenRelease } from '../e2e-web/whats_new_seen.mjs';
import { SIGN_IN_TIMEOUT_MS, chooseServerInWelcome, saveScreenshot, waitForSignedIn } from './shell_sign_in.mjs';

const HANDLER_NAME = 'halvorsine-test-browser.desktop';

/** Makes a program that appends each address it is given to `openedFile` the desktop's
 * default handler of http and https addresses. Needs this run's own XDG folders (./run). */
function installStandInBrowser(folder, openedFile) {
  const dataHome = process.env.XDG_DATA_HOME;
  const configHome = process.env.XDG_CONFIG_HOME;
  if (!dataHome || !configHome) throw new Error('XDG_DATA_HOME and XDG_CONFIG_HOME must name this run\'s folders');
  const program = path.join(folder, 'browser');
  fs.writeFileSync(program, `#!/bin/sh\nprintf '%s\\n' "$1" >> '${openedFile}'\n`, { mode: 0o755 });
  fs.mkdirSync(path.join(dataHome, 'applications'), { recursive: true });
  fs.writeFileSync(
    path.join(dataHome, 'applications', HANDLER_NAME),
    ['[Desktop Entry]', 'Type=Application', 'Name=Test browser', `Exec=${program} %u`,
      'MimeType=x-scheme-handler/http;x-scheme-handler/https;', 'NoDisplay=true', ''].join('\n'),
  );
  fs.mkdirSync(configHome, { recursive: true });
  fs.writeFileSync(
    path.join(configHome, 'mimeapps.list'),
    ['[Default Applications]', `x-scheme-handler/http=${HANDLER_NAME}`, `x-scheme-handler/https=${HANDLER_NAME}`, ''].join('\n'),
  );
}

describe('single sign-on in the shell', NEEDS_SECRET_SERVICE, () => {
  let browser;
  let server;
  let folder;
  let openedFile;
  // The handler must be in place before the shell starts.
  before(async () => {
    folder = fs.mkdtempSync(path.join(os.tmpdir(), 'halvorsine-test-browser-'));
    openedFile = path.join(folder, 'opened');
    installStandInBrowser(folder, openedFile);
    server = await startSsoHomeserver(path.join(artifacts, 'e2e-shell-sso-homeserver.log'));
  });
  useShellSession((session) => {
    browser = session.browser;
  });
  after(async () => {
    await server?.stop();
    if (folder) fs.rmSync(folder, { recursive: true, force: true });
  });

  test('signs in through the system browser and the loopback listener', async () => {
    // A welcome screen that remembers no server from the journeys before this one.
    await browser.url('halvorsine://app/welcome');
    await browser.execute(() => localStorage.removeItem('hv_last_server'));
    await browser.execute(storeSeenRelease, seenReleaseOf(server.ssoUserId));
    await browser.url('halvorsine://app/welcome');
    await chooseServerInWelcome(browser, server.base_url);
    const button = browser.$('.hv-sso-buttons button.hv-button');
    await button.waitForExist({ timeout: SIGN_IN_TIMEOUT_MS });
    assert.equal(await button.getText(), 'Continue with Test provider');
    await button.click();

    // The shell handed the provider's address to the desktop's browser.
    let opened = '';
    await browser.waitUntil(
      () => {
        opened = fs.existsSync(openedFile) ? fs.readFileSync(openedFile, 'utf8').trim() : '';
        return opened !== '';
      },
      { timeout: SIGN_IN_TIMEOUT_MS, interval: 100, timeoutMsg: 'the shell opened no address in the browser' },
    );
    const redirect = `${server.base_url}/_matrix/client/v3/login/sso/redirect/${server.oidc.idp_id}`;
    assert.match(opened, new RegExp(`^${redirect}\\?redirectUrl=http%3A%2F%2F127\\.0\\.0\\.1%3A\\d+%2Fcallback$`));
    await browser.waitUntil(() => browser.execute(() => document.querySelector('.hv-sso-waiting') !== null), {
      timeout: SIGN_IN_TIMEOUT_MS,
    });
    await saveScreenshot(browser, 'e2e-shell-sso-waiting.png');

    const chromium = await openBrowser();
    try {
      await chromium.page.goto(opened);
      await signInAtProvider(chromium.page, server.oidc, SIGN_IN_TIMEOUT_MS);
      await chromium.page.waitForURL(/^http:\/\/127\.0\.0\.1:\d+\/callback\?loginToken=/, { timeout: SIGN_IN_TIMEOUT_MS });
      assert.equal(await chromium.page.locator('h1').textContent(), "You're signed in");
    } finally {
      await chromium.close();
    }

    await waitForSignedIn(browser);
    const shownId = await browser.execute(() => document.querySelector('.hv-user-panel-id')?.textContent);
    assert.equal(shownId, server.ssoUserId);
    await saveScreenshot(browser, 'e2e-shell-sso-signed-in.png');
  });
});
