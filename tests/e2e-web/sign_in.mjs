// Signing in through the welcome screen, shared by the journeys.

import { enterDevHost } from './devhost.mjs';
import { homeserver } from './homeserver.mjs';
import { until } from './until.mjs';
import { markWhatsNewSeen } from './whats_new_seen.mjs';

const SIGN_IN_TIMEOUT_MS = 60_000;

/** Runs in the page: the server check starts after a quiet moment and shows a status line
 * above the fields until it ends; this notes the line's coming, so that a test can wait for its
 * going (`window.serverCheckSeen` and no `.hv-sign-in-status`). */
export function noteServerCheck() {
  window.serverCheckSeen = false;
  new MutationObserver((_, observer) => {
    if (!document.querySelector('.hv-sign-in-status')) return;
    window.serverCheckSeen = true;
    observer.disconnect();
  }).observe(document.body, { childList: true, subtree: true });
}

/** Picks "another server" on the welcome screen and types the test homeserver's address; the
 * screen may already offer it as the server last signed in to. */
export async function chooseTestServer(page, baseUrl) {
  await page.locator('.hv-server-picker button.hv-select').click();
  await page.locator('[role="option"]').last().click();
  const address = page.locator('.hv-server-picker input');
  if ((await address.inputValue()) === baseUrl) {
    await page.waitForFunction(() => !document.querySelector('.hv-sign-in-status'));
    return;
  }
  await page.evaluate(noteServerCheck);
  await address.fill(baseUrl);
  await address.blur();
  await page.waitForFunction(() => window.serverCheckSeen && !document.querySelector('.hv-sign-in-status'));
}

/** The user id of a test user: as registered, else the localpart on the test homeserver. */
function userIdOf(user) {
  return user.userId ?? `@${user.localpart}:${homeserver().server_name}`;
}

/** Signs the user in through the welcome screen, the newest release notes marked seen first so
 * that they do not open over the journey. */
export async function signIn(page, baseUrl, user) {
  await markWhatsNewSeen(page, userIdOf(user));
  await chooseTestServer(page, baseUrl);
  await page.locator('input[autocomplete="username"]').fill(user.localpart);
  await page.locator('input[autocomplete="current-password"]').fill(user.password);
  await page.locator('form.hv-sign-in-fields button[type="submit"]').click();
}

/** Waits until the page knows whether this session is verified; a session that meets the
 * verify-this-session gate (a later sign-in of an account) skips it the way a person who
 * verifies later does, so that the journey goes on in the frame behind it. */
export async function passVerifyGate(page) {
  await page.waitForFunction(
    () => (document.documentElement.getAttribute('data-security-status') ?? 'checking') !== 'checking',
    null,
    { timeout: SIGN_IN_TIMEOUT_MS },
  );
  // The gate may also leave on its own, when the status settles on verified meanwhile.
  const gate = page.getByTestId('verify-gate');
  const skipConfirm = page.locator('.hv-dialog-footer .hv-button-danger');
  await until(async () => {
    if (!(await gate.isVisible())) return;
    // "Skip for now", then the confirmation's danger button, in whichever language.
    if (!(await skipConfirm.isVisible())) await gate.locator('.hv-verify-gate-footer button').first().click({ timeout: 2000 });
    await skipConfirm.click({ timeout: 2000 });
    await gate.waitFor({ state: 'detached', timeout: 2000 });
  }, SIGN_IN_TIMEOUT_MS);
}

/** Waits for the signed-in frame of the user, with the loading view gone and the verify gate
 * passed (`keepGate` leaves it for the journeys about it). */
export async function waitForHome(page, userId, { keepGate = false } = {}) {
  // The panel's second line shows the custom status in place of the user id when one is set.
  await page.locator(`.hv-user-panel[data-user-id="${userId}"]`).waitFor({ timeout: SIGN_IN_TIMEOUT_MS });
  await page.locator('.hv-loading-view').waitFor({ state: 'detached', timeout: SIGN_IN_TIMEOUT_MS });
  if (!keepGate) await passVerifyGate(page);
}

/** Opens the dev host's page in a fresh browser page and signs the user in through the welcome
 * screen, up to the signed-in frame. */
export async function signInOnDevHost(page, devhost, user, options) {
  await enterDevHost(page, devhost);
  await page.waitForURL((url) => url.pathname === '/welcome');
  await signIn(page, homeserver().base_url, user);
  await waitForHome(page, user.userId, options);
}


/** Opens the account switcher at the foot of the user settings (through the user panel's
 * settings button) and answers its last item, "Log out of …". */
export async function signOutItem(page) {
  await page.locator('.hv-user-panel-settings').click();
  await page.locator('.hv-us-dialog .hv-switcher-button').click();
  return page.locator('[role="menuitem"]').last();
}

/** Answers the warning that signing out loses the encrypted history (an account without
 * recovery meets it) with "Sign out anyway", or lets a sign-out without it go on. */
export async function passSignOutWarning(page) {
  await page.waitForFunction(() => location.pathname === '/welcome' || !!document.querySelector('.hv-sign-out-warning'), null, {
    timeout: SIGN_IN_TIMEOUT_MS,
  });
  const leave = page.locator('.hv-sign-out-warning .hv-button-danger');
  if (await leave.count()) await leave.click();
}

/** Signs out the way a person does, through the account switcher, up to the welcome screen. */
export async function signOutThroughSettings(page) {
  await (await signOutItem(page)).click();
  await passSignOutWarning(page);
  await page.waitForURL((url) => url.pathname === '/welcome', { timeout: SIGN_IN_TIMEOUT_MS });
}
