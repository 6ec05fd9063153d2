// Signing in through the welcome screen of the real shell, shared by its journeys.
import fs from 'node:fs';
import path from 'node:path';

import { homeserver } from '../e2e-web/homeserver.mjs';
import { noteServerCheck } from '../e2e-web/sign_in.mjs';
import { seenReleaseOf, storeSeenRelease } from '../e2e-web/whats_new_seen.mjs';
import { artifacts } from './shell_session.mjs';

export const SIGN_IN_TIMEOUT_MS = 60_000;

// How long the page keeps repainting for one screenshot at most, should the request to stop
// never arrive.
const REPAINT_LIMIT_MS = 60_000;

/** Saves what the window shows into the test artifacts, once the last change has been painted.
 * The driver takes its snapshot after the view's next painted frame; where the page is drawn
 * without GL compositing (a machine without a graphics device), an idle page paints no further
 * frame and the snapshot would never come. So while it is taken, one transparent pixel of the
 * page changes every frame: nothing visible, but a frame to wait for. */
export async function saveScreenshot(browser, name) {
  await browser.executeAsync((done) => requestAnimationFrame(() => requestAnimationFrame(() => done())));
  fs.mkdirSync(artifacts, { recursive: true });
  await browser.execute(startRepainting, REPAINT_LIMIT_MS);
  try {
    await browser.saveScreenshot(path.join(artifacts, name));
  } finally {
    await browser.execute(stopRepainting);
  }
}

// Runs in the page: adds the transparent pixel and changes its colour every frame until
// stopRepainting removes it or limitMs have passed.
function startRepainting(limitMs) {
  const pixel = document.createElement('div');
  pixel.id = 'e2e-repaint-pixel';
  pixel.setAttribute('aria-hidden', 'true');
  pixel.style.cssText = 'position:fixed;left:0;top:0;width:1px;height:1px;pointer-events:none;z-index:2147483647';
  document.documentElement.appendChild(pixel);
  const until = performance.now() + limitMs;
  let odd = false;
  const step = () => {
    if (!pixel.isConnected) return;
    if (performance.now() > until) return pixel.remove();
    odd = !odd;
    pixel.style.backgroundColor = odd ? 'rgba(0, 0, 1, 0)' : 'rgba(0, 0, 0, 0)';
    requestAnimationFrame(step);
  };
  step();
}

function stopRepainting() {
  document.getElementById('e2e-repaint-pixel')?.remove();
}

/** Chooses the homeserver of `baseUrl` on the welcome screen and waits until its check ended. */
export async function chooseServerInWelcome(browser, baseUrl) {
  // The address field shows once "another server" (the list's last entry) is chosen; a list
  // opened while the welcome screen was still settling can close again, so choose until it shows.
  const address = browser.$('.hv-server-picker input');
  await browser.waitUntil(
    async () => {
      if (await address.isExisting()) return true;
      if ((await browser.$$('[role="listbox"] [role="option"]')).length === 0)
        await browser.$('.hv-server-picker button.hv-select').click();
      const options = await browser.$$('[role="listbox"] [role="option"]');
      if (options.length > 0) await options[options.length - 1].click();
      return address.isExisting();
    },
    { timeout: SIGN_IN_TIMEOUT_MS, interval: 250, timeoutMsg: 'the server address field did not show' },
  );
  // The screen may already offer the server as the one last signed in to; else it is typed
  // and its check waited for.
  if ((await address.getValue()) === baseUrl) {
    await browser.waitUntil(() => browser.execute(() => !document.querySelector('.hv-sign-in-status')), {
      timeout: SIGN_IN_TIMEOUT_MS,
    });
  } else {
    await browser.execute(noteServerCheck);
    await address.setValue(baseUrl);
    await browser.keys('Tab');
    await browser.waitUntil(
      () => browser.execute(() => window.serverCheckSeen && !document.querySelector('.hv-sign-in-status')),
      { timeout: SIGN_IN_TIMEOUT_MS },
    );
  }
}

/** Fills the welcome screen's sign-in form for the test homeserver and sends it; waits for the
 * signed-in frame with the loading view gone. The newest release notes are marked seen first,
 * so that they do not open over the journey. */
export async function signInThroughWelcome(browser, user) {
  await browser.execute(storeSeenRelease, seenReleaseOf(user.userId));
  await chooseServerInWelcome(browser, homeserver().base_url);
  await browser.$('input[autocomplete="username"]').setValue(user.localpart);
  await browser.$('input[autocomplete="current-password"]').setValue(user.password);
  await browser.$('form.hv-sign-in-fields button[type="submit"]').click();
  await waitForSignedIn(browser);
}

/** Waits for the signed-in frame with the loading view gone; a time-out names what the window
 * showed instead. */
export async function waitForSignedIn(browser) {
  const home = browser.$('.hv-user-panel-id');
  try {
    await home.waitForExist({ timeout: SIGN_IN_TIMEOUT_MS });
  } catch (error) {
    // What the window showed instead tells more than the time-out.
    await saveScreenshot(browser, 'e2e-shell-sign-in-failed.png');
    const shown = await browser.execute(() => document.body.innerText);
    throw new Error(`${error.message}; the window showed: ${shown}`);
  }
  await browser.$('.hv-loading-view').waitForExist({ reverse: true, timeout: SIGN_IN_TIMEOUT_MS });
}

/** Opens the account switcher at the foot of the settings list and chooses its last item,
 * "Log out of …". */
export async function chooseSignOut(browser) {
  await browser.$('.hv-user-panel-settings').click();
  const switcher = browser.$('.hv-us-dialog .hv-switcher-button');
  await switcher.waitForClickable({ timeout: SIGN_IN_TIMEOUT_MS });
  await switcher.click();
  const items = browser.$$('[role="menuitem"]');
  await browser.waitUntil(async () => (await items.length) > 0, { timeout: SIGN_IN_TIMEOUT_MS });
  await items[(await items.length) - 1].click();
}

/** Signs out the way a person does: the user panel's settings button, the account switcher at
 * the foot of the settings list, and its last item ("Log out of …"), up to the welcome screen. */
export async function signOutThroughSettings(browser) {
  await chooseSignOut(browser);
  // An account without recovery is warned that signing out loses its encrypted history.
  const leave = browser.$('.hv-sign-out-warning .hv-button-danger');
  await browser.waitUntil(
    async () => (await leave.isExisting()) || new URL(await browser.getUrl()).pathname === '/welcome',
    { timeout: SIGN_IN_TIMEOUT_MS },
  );
  if (await leave.isExisting()) await leave.click();
  await browser.waitUntil(async () => new URL(await browser.getUrl()).pathname === '/welcome', { timeout: SIGN_IN_TIMEOUT_MS });
}

/** Opens a room from the room list once it shows there, and waits until the element
 * `waitFor` names is in its conversation. */
export async function openRoomFromList(browser, roomId, waitFor) {
  const has = (selector) => browser.execute((wanted) => document.querySelector(wanted) !== null, selector);
  const row = `.hv-room-list [role="option"][data-room-id="${roomId}"]`;
  await browser.waitUntil(() => has(row), { timeout: SIGN_IN_TIMEOUT_MS, timeoutMsg: 'the room did not show in the list' });
  await browser.$(row).click();
  await browser.waitUntil(() => has(waitFor), { timeout: SIGN_IN_TIMEOUT_MS, timeoutMsg: `${waitFor} did not show` });
}
