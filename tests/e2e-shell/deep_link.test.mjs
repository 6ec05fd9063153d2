// Links of the program's scheme that name a server, handed to the running shell by a second
// start, as a browser or another program would: the welcome screen fills the server in, and
// nothing reaches that server (a loopback listener stands for it) until the person acts on the
// form. While signed in, such a link asks first, saying where it leads, before it opens the form
// to add an account over the session. The data folder and the account's stores stay the owner's.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { registerUser } from '../e2e-web/homeserver.mjs';
import { shellBinary, startShellSession } from './shell_session.mjs';
import { SIGN_IN_TIMEOUT_MS, saveScreenshot, signInThroughWelcome, signOutThroughSettings } from './shell_sign_in.mjs';

const dataDirectory = path.join(
  process.env.XDG_DATA_HOME ?? path.join(process.env.HOME, '.local/share'),
  'org.halvorsine.desktop',
);

/** A loopback listener standing for the server a link names: it notes every connection made to
 * it, whatever the connection would have asked, and closes it. */
async function startNamedServer() {
  const connections = [];
  const server = net.createServer((socket) => {
    connections.push(Date.now());
    socket.destroy();
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return {
    host: `127.0.0.1:${server.address().port}`,
    connections,
    close: () => new Promise((resolve) => server.close(resolve)),
  };
}

/** Hands the link to the running shell through a second start, which passes it on and ends. */
async function openLink(url) {
  const started = spawn(shellBinary, [url], { stdio: 'ignore' });
  assert.equal(await new Promise((resolve) => started.once('exit', resolve)), 0);
}

const pagePath = async (browser) => decodeURIComponent(new URL(await browser.getUrl()).pathname);
const pageText = (browser, selector) =>
  browser.execute((wanted) => document.querySelector(wanted)?.textContent ?? null, selector);

/** Every folder and file of `root` that is not 0700 (folders) or 0600 (files), with its mode. */
function widerThanOwner(root) {
  const found = [];
  const visit = (entry) => {
    const status = fs.lstatSync(entry);
    if (status.isSymbolicLink()) return;
    const mode = status.mode & 0o777;
    const wanted = status.isDirectory() ? 0o700 : 0o600;
    if (mode !== wanted) found.push(`${path.relative(root, entry) || '.'} ${mode.toString(8)}`);
    if (status.isDirectory()) for (const name of fs.readdirSync(entry)) visit(path.join(entry, name));
  };
  visit(root);
  return found;
}

describe('links naming a server', { skip: !process.env.HALVORSINE_SECRET_SERVICE && 'no Secret Service on this session bus' }, () => {
  let session;
  let browser;
  let named;

  before(async () => {
    session = await startShellSession();
    browser = session.browser;
    named = await startNamedServer();
  });

  after(async () => {
    await session?.stop();
    await named?.close();
  });

  test('fill the server in, and nothing is sent to it until the person acts on the form', async () => {
    await browser.url('halvorsine://app/welcome');
    await browser.$('.hv-server-picker').waitForExist({ timeout: SIGN_IN_TIMEOUT_MS });
    await openLink(`org.halvorsine.desktop://app/welcome/${named.host}?add=1`);
    await browser.waitUntil(async () => (await pagePath(browser)) === `/welcome/${named.host}`, {
      timeout: SIGN_IN_TIMEOUT_MS,
      timeoutMsg: 'the link was not routed to the welcome screen',
    });
    const note = browser.$('.hv-server-linked');
    await note.waitForExist({ timeout: SIGN_IN_TIMEOUT_MS });
    assert.equal(await browser.$('.hv-server-picker input').getValue(), named.host);
    assert.match(await pageText(browser, '.hv-server-linked'), new RegExp(named.host.replaceAll('.', '\\.')));
    await saveScreenshot(browser, 'e2e-shell-linked-server-en.png');
    // The screen as the person reads it in German too; the page starts afresh from the same
    // address, and still sends nothing.
    await browser.execute(() => localStorage.setItem('hv_language', 'de'));
    await browser.refresh();
    await note.waitForExist({ timeout: SIGN_IN_TIMEOUT_MS });
    await saveScreenshot(browser, 'e2e-shell-linked-server-de.png');
    await browser.execute(() => localStorage.setItem('hv_language', 'en'));
    await browser.refresh();
    await note.waitForExist({ timeout: SIGN_IN_TIMEOUT_MS });
    assert.deepEqual(named.connections, [], 'the named server was contacted before the form was used');

    // Going on with the server is acting on the form: now it is asked.
    await browser.$('.hv-server-linked button').click();
    await browser.waitUntil(async () => named.connections.length > 0, {
      timeout: SIGN_IN_TIMEOUT_MS,
      timeoutMsg: 'the server was not asked after the person went on with it',
    });
    await note.waitForExist({ reverse: true, timeout: SIGN_IN_TIMEOUT_MS });
  });

  test('while signed in, ask where the link leads before the add-account form opens', async () => {
    const user = await registerUser();
    await browser.url('halvorsine://app/welcome');
    await signInThroughWelcome(browser, user);
    const contacted = named.connections.length;

    // The data folder and the account's stores (state and encryption) are the owner's only.
    assert.equal(fs.statSync(dataDirectory).mode & 0o777, 0o700);
    const registry = await browser.execute(() => localStorage.getItem('halvorsine.accounts'));
    const store = path.join(dataDirectory, JSON.parse(registry).accounts[user.userId].store.location);
    await browser.waitUntil(() => fs.existsSync(path.join(store, 'crypto')), { timeout: SIGN_IN_TIMEOUT_MS });
    assert.deepEqual(widerThanOwner(store), []);

    const link = `org.halvorsine.desktop://app/welcome/${named.host}?add=1`;
    const prompt = browser.$('.hv-add-account-prompt');
    await openLink(link);
    await prompt.waitForExist({ timeout: SIGN_IN_TIMEOUT_MS });
    const asked = await pageText(browser, '.hv-add-account-prompt');
    assert.ok(asked.includes(named.host) && asked.includes(user.userId), asked);
    assert.equal(await browser.$('input[autocomplete="current-password"]').isExisting(), false);
    await saveScreenshot(browser, 'e2e-shell-add-account-prompt.png');
    await browser.$('.hv-add-account-actions button:first-child').click();
    await browser.waitUntil(async () => (await pagePath(browser)) === '/', { timeout: SIGN_IN_TIMEOUT_MS });
    await browser.$('.hv-user-panel-id').waitForExist({ timeout: SIGN_IN_TIMEOUT_MS });

    // Going on shows the form with the server filled in, still not asked.
    await openLink(link);
    await prompt.waitForExist({ timeout: SIGN_IN_TIMEOUT_MS });
    await browser.$('.hv-add-account-actions button:last-child').click();
    await browser.$('.hv-server-linked').waitForExist({ timeout: SIGN_IN_TIMEOUT_MS });
    assert.equal(await browser.$('.hv-server-picker input').getValue(), named.host);
    assert.equal(named.connections.length, contacted, 'the named server was contacted before the form was used');

    // Back to the session, and signed out for the journeys after this one.
    await browser.url('halvorsine://app/');
    await browser.$('.hv-user-panel-settings').waitForExist({ timeout: SIGN_IN_TIMEOUT_MS });
    await browser.$('.hv-loading-view').waitForExist({ reverse: true, timeout: SIGN_IN_TIMEOUT_MS });
    await signOutThroughSettings(browser);
  });
});
