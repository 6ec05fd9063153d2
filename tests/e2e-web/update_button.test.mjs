// The title bar's update button when the server has a newer page deployed, in Chromium through
// the dev host: the dev host serves a copy of the built page whose "/version.txt" names a newer
// version; the signed-in frame offers "Update Halvorsine", and a click loads the page again.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { builtPageDir, openBrowser, screenshot, startDevHost } from './devhost.mjs';
import { registerUser } from './homeserver.mjs';
import { signInOnDevHost, waitForHome } from './sign_in.mjs';
import { LIVE_TIMEOUT_MS } from './until.mjs';

describe('the update button on the dev host', { timeout: 300_000 }, () => {
  let scratch;
  let devhost;
  let browser;
  let page;
  let user;

  before(async () => {
    scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'halvorsine-deployed-page-'));
    fs.cpSync(builtPageDir, scratch, { recursive: true });
    const built = fs.readFileSync(path.join(scratch, 'version.txt'), 'utf8').trim();
    assert.match(built, /^\d+\.\d+\.\d+/, 'the build writes its version next to the page');
    fs.writeFileSync(path.join(scratch, 'version.txt'), '999.0.0\n');
    devhost = await startDevHost({ testClass: false, pages: scratch });
    user = await registerUser();
    browser = await openBrowser();
    page = browser.page;
  });

  after(async () => {
    await browser?.close();
    await devhost?.stop();
    if (scratch) fs.rmSync(scratch, { recursive: true, force: true });
  });

  test('a newer deployed page is offered in the title bar, and the button loads it', async () => {
    await signInOnDevHost(page, devhost, user);
    const button = page.getByRole('button', { name: 'Update Halvorsine' });
    await button.waitFor({ timeout: LIVE_TIMEOUT_MS });
    await screenshot(page, 'update-button-en');

    // A mark on the window goes with the page that is replaced.
    await page.evaluate(() => {
      window.beforeUpdate = true;
    });
    await Promise.all([page.waitForEvent('load'), button.click()]);
    await waitForHome(page, user.userId);
    assert.equal(await page.evaluate(() => window.beforeUpdate ?? false), false);
  });
});
