// The shell ended by SIGTERM, as a session's end or a service manager ends it: it quits through
// its normal path, so the signed-in account's store is closed and its -wal file merged into the
// database. Also checks that a start on a desktop without accessibility starts no accessibility
// registry.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { registerUser } from '../e2e-web/homeserver.mjs';
import { shellPids, startShellSession } from './shell_session.mjs';
import { SIGN_IN_TIMEOUT_MS, signInThroughWelcome } from './shell_sign_in.mjs';

// The shell of this journey runs on a profile of its own: it ends signed in, and the account it
// leaves must not be found by the next journey's shell.
const profileVariables = ['XDG_DATA_HOME', 'XDG_CACHE_HOME', 'XDG_CONFIG_HOME'];
const sharedProfile = Object.fromEntries(profileVariables.map((name) => [name, process.env[name]]));
const ownProfile = fs.mkdtempSync(path.join(os.tmpdir(), 'halvorsine-shutdown-'));
const dataDirectory = path.join(ownProfile, 'XDG_DATA_HOME', 'org.halvorsine.desktop');

// A process that has ended but is not yet reaped counts as ended.
function running(pid) {
  try {
    return !/^\d+ \(.*\) Z/.test(fs.readFileSync(`/proc/${pid}/stat`, 'utf8'));
  } catch {
    return false;
  }
}

async function waitFor(check, timeoutMs, what) {
  const deadline = Date.now() + timeoutMs;
  while (!check()) {
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

// Whether the accessibility registry runs: it starts once a process joins the accessibility bus.
// (The bus itself is started by the engine's question for its address.)
function accessibilityRegistryRunning() {
  const send = (...args) => execFileSync('dbus-send', ['--print-reply', ...args], { encoding: 'utf8' });
  const address = send('--session', '--dest=org.a11y.Bus', '/org/a11y/bus', 'org.a11y.Bus.GetAddress').match(/string "([^"]+)"/)[1];
  const owned = send(`--bus=${address}`, '--dest=org.freedesktop.DBus', '/org/freedesktop/DBus',
    'org.freedesktop.DBus.NameHasOwner', 'string:org.a11y.atspi.Registry');
  return /boolean true/.test(owned);
}

function walSize(location) {
  try {
    return fs.statSync(path.join(dataDirectory, location, 'state.sqlite3-wal')).size;
  } catch {
    return 0;
  }
}

describe('the shell ended by a signal', { skip: !process.env.HALVORSINE_SECRET_SERVICE && 'no Secret Service on this session bus' }, () => {
  let session;

  before(async () => {
    // The driver starts the shell with the environment it was started with.
    for (const name of profileVariables) process.env[name] = path.join(ownProfile, name);
    session = await startShellSession();
  });

  after(async () => {
    await session?.stop().catch(() => {});
    for (const [name, value] of Object.entries(sharedProfile)) {
      if (value === undefined) delete process.env[name];
      else process.env[name] = value;
    }
    fs.rmSync(ownProfile, { recursive: true, force: true });
  });

  test('SIGTERM closes the store with its -wal file merged; no accessibility registry was started', async () => {
    const { browser, driver } = session;
    const user = await registerUser();
    await browser.url('halvorsine://app/welcome');
    await signInThroughWelcome(browser, user);
    const registry = await browser.execute(() => localStorage.getItem('halvorsine.accounts'));
    const location = JSON.parse(registry).accounts[user.userId].store.location;
    await browser.waitUntil(async () => walSize(location) > 0, {
      timeout: SIGN_IN_TIMEOUT_MS,
      timeoutMsg: 'the first sync wrote nothing to the store',
    });
    assert.equal(accessibilityRegistryRunning(), false);

    const [shell] = shellPids(driver);
    assert.ok(shell, 'the shell process was not found');
    process.kill(shell, 'SIGTERM');
    await waitFor(() => !running(shell), 30_000, 'the shell to quit');
    assert.equal(walSize(location), 0);
  });
});
