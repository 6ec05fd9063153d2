// The recovery key file in the real shell under WebKitWebDriver, against the run's throwaway
// homeserver: a new account is warned when it signs out without recovery, sets recovery up from
// the warning, and saves the key. The shell writes it into the downloads folder as a file of
// its own, readable by its owner only, whose only content is the key; a second save keeps the
// first file. Only then does the dialog let the person go on.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { registerUser } from '../e2e-web/homeserver.mjs';
import { NEEDS_SECRET_SERVICE, startShellSession } from './shell_session.mjs';
import { SIGN_IN_TIMEOUT_MS, chooseSignOut, saveScreenshot, signInThroughWelcome, signOutThroughSettings } from './shell_sign_in.mjs';

/** Setting recovery up waits until the room keys are in the backup. */
const SETUP_TIMEOUT_MS = 90_000;

describe('the recovery key file in the shell', NEEDS_SECRET_SERVICE, () => {
  let browser;
  let session;
  let home;
  let downloads;

  before(async () => {
    // The desktop's own folder names come from its user-dirs file: this one names a downloads
    // folder of the test's own, not yet made.
    home = fs.mkdtempSync(path.join(os.tmpdir(), 'halvorsine-shell-downloads-'));
    downloads = path.join(home, 'Saved files');
    fs.mkdirSync(path.join(home, 'config'));
    fs.writeFileSync(path.join(home, 'config', 'user-dirs.dirs'), `XDG_DOWNLOAD_DIR="${downloads}"\n`);
    session = await startShellSession({ env: { XDG_CONFIG_HOME: path.join(home, 'config') } });
    browser = session.browser;
  });
  after(async () => {
    await session?.stop();
    fs.rmSync(home, { recursive: true, force: true });
  });

  const text = (selector) => browser.execute((wanted) => document.querySelector(wanted)?.textContent ?? null, selector);

  test('set up from the sign-out warning, the key is saved into the downloads folder', async () => {
    const user = await registerUser();
    await browser.url('halvorsine://app/welcome');
    await signInThroughWelcome(browser, user);

    await chooseSignOut(browser);
    const setUp = browser.$('.hv-sign-out-warning .hv-button-primary');
    await setUp.waitForClickable({ timeout: SIGN_IN_TIMEOUT_MS });
    await saveScreenshot(browser, 'e2e-shell-sign-out-warning.png');
    await setUp.click();

    await browser.waitUntil(async () => !!(await text('.hv-recovery-key-dialog .hv-recovery-key')), {
      timeout: SETUP_TIMEOUT_MS,
      timeoutMsg: 'no recovery key was shown',
    });
    const key = (await text('.hv-recovery-key-dialog .hv-recovery-key')).trim();
    const confirm = browser.$('.hv-recovery-key-dialog .hv-dialog-footer button');
    assert.equal(await confirm.isEnabled(), false);
    const save = browser.$('.hv-recovery-key-actions button:last-child');
    await save.click();
    await browser.waitUntil(async () => !!(await text('.hv-recovery-saved')), { timeout: SIGN_IN_TIMEOUT_MS });
    const file = path.join(downloads, 'halvorsine-recovery-key.txt');
    assert.equal(await text('.hv-recovery-saved'), `Saved to ${file}`);
    assert.equal(fs.readFileSync(file, 'utf8'), key);
    assert.equal(fs.statSync(file).mode & 0o777, 0o600);
    assert.equal(await confirm.isEnabled(), true);
    await saveScreenshot(browser, 'e2e-shell-recovery-key-saved.png');

    // Saving again makes a second file and leaves the first as it was.
    await save.click();
    const second = path.join(downloads, 'halvorsine-recovery-key (2).txt');
    await browser.waitUntil(async () => (await text('.hv-recovery-saved')) === `Saved to ${second}`, { timeout: SIGN_IN_TIMEOUT_MS });
    assert.equal(fs.readFileSync(file, 'utf8'), key);
    assert.equal(fs.readFileSync(second, 'utf8'), key);

    await confirm.click();
    await browser.$('.hv-recovery-key-dialog').waitForExist({ reverse: true, timeout: SIGN_IN_TIMEOUT_MS });
    // With recovery set up, the sign-out goes through without the warning.
    await signOutThroughSettings(browser);
  });
});
