// Starts of the shell on a profile with a signed-in account: after a restore the core keeps a
// note of that account, so the core restores it from the credential store while the web
// process launches, and the page's own restore takes that client over. The room list shows the
// account's room each time; the start-up trace shows the takeover.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { registerUser } from '../e2e-web/homeserver.mjs';
import { matrixUser } from '../e2e-web/matrix_user.mjs';
import { NEEDS_SECRET_SERVICE, artifacts, startShellSession } from './shell_session.mjs';
import { SIGN_IN_TIMEOUT_MS, saveScreenshot, signInThroughWelcome } from './shell_sign_in.mjs';

// This journey's shell ends signed in: it runs on a profile of its own.
const profileVariables = ['XDG_DATA_HOME', 'XDG_CACHE_HOME', 'XDG_CONFIG_HOME'];
const sharedProfile = Object.fromEntries(profileVariables.map((name) => [name, process.env[name]]));
const ownProfile = fs.mkdtempSync(path.join(os.tmpdir(), 'halvorsine-warm-start-'));
const note = path.join(ownProfile, 'XDG_DATA_HOME', 'org.halvorsine.desktop', 'last-restore.json');
const driverLog = path.join(artifacts, 'e2e-shell-driver.log');

describe('warm starts of the shell', NEEDS_SECRET_SERVICE, () => {
  before(() => {
    for (const name of profileVariables) process.env[name] = path.join(ownProfile, name);
  });

  after(() => {
    for (const [name, value] of Object.entries(sharedProfile)) {
      if (value === undefined) delete process.env[name];
      else process.env[name] = value;
    }
    fs.rmSync(ownProfile, { recursive: true, force: true });
  });

  /** Starts the shell with its start-up trace on, waits for the room's row, and answers the
   * trace lines of this start. */
  async function startUntilListed(roomId, signIn) {
    fs.mkdirSync(artifacts, { recursive: true });
    const logStart = fs.existsSync(driverLog) ? fs.statSync(driverLog).size : 0;
    const session = await startShellSession({ env: { HALVORSINE_STARTUP_TRACE: '1' } });
    try {
      if (signIn) {
        await session.browser.url('halvorsine://app/welcome');
        await signIn(session.browser);
      }
      const row = `.hv-room-list [role="option"][data-room-id="${roomId}"]`;
      await session.browser.waitUntil(
        async () => (await session.browser.execute((wanted) => document.querySelector(wanted)?.textContent ?? '', row)).includes('Orchard'),
        { timeout: SIGN_IN_TIMEOUT_MS, timeoutMsg: 'the room did not show in the list' },
      );
      await saveScreenshot(session.browser, 'e2e-shell-warm-start.png');
    } finally {
      await session.stop();
    }
    return fs.readFileSync(driverLog, 'utf8').slice(logStart);
  }

  test('a restored account is restored again at the next start while the page loads, and the page takes it over', async () => {
    const user = await registerUser();
    const roomId = await (await matrixUser(user)).createRoom('Orchard');
    // The page opens a signed-in account through a restore, which notes it, without secrets.
    const signedIn = await startUntilListed(roomId, (browser) => signInThroughWelcome(browser, user));
    assert.doesNotMatch(signedIn, /core prepared restore/);
    const noted = JSON.parse(fs.readFileSync(note, 'utf8'));
    assert.equal(noted.userId, user.userId);
    assert.deepEqual(Object.keys(noted).sort(), ['deviceId', 'excludeInsecureDevices', 'hasPassphrase', 'homeserverUrl', 'location', 'userId']);

    // The next start restores it from the note and the credential store before the page asks.
    const second = await startUntilListed(roomId);
    assert.match(second, /core prepared restore done/);
    assert.match(second, /core restore taken over/);
    assert.doesNotMatch(second, /core prepared restore failed/);
  });
});
