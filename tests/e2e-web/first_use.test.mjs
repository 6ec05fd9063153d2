// A first use as a new person meets it, in Chromium through the dev host against the run's
// throwaway homeserver: the welcome screen, creating an account, the room list, a conversation
// another person invited to (reply, edit, react, delete), creating a room, inviting to it, its
// settings, signing out and signing in again. Each step's time is measured and written to the
// test artifacts (`e2e-web-first-use-timings.json`); nothing is asserted about it.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { artifacts, enterDevHost, openBrowser, screenshot, startDevHost } from './devhost.mjs';
import { homeserver, registerUser } from './homeserver.mjs';
import { accessToken, matrixUser, newestMessage, request } from './matrix_user.mjs';
import { chooseTestServer, signIn, signOutThroughSettings, waitForHome } from './sign_in.mjs';
import { markWhatsNewSeen } from './whats_new_seen.mjs';
import { until, LIVE_TIMEOUT_MS } from './until.mjs';

const segment = encodeURIComponent;
const input = (page) => page.getByTestId('composer-input');
const dialog = (page) => page.locator('.hv-dialog');
const rowWith = (page, text) => page.locator('[data-event-id]', { hasText: text });

describe('a first use, step by step', { timeout: 600_000 }, () => {
  const timings = [];
  let devhost;
  let browser;
  let page;
  let me;
  let other;
  let otherToken;
  let roomId;

  /** Runs one step of the journey and notes how long it took. */
  async function step(name, work) {
    const start = performance.now();
    await work();
    timings.push({ step: name, ms: Math.round(performance.now() - start) });
  }

  before(async () => {
    devhost = await startDevHost({ testClass: false });
    browser = await openBrowser();
    page = browser.page;
    const suffix = Date.now().toString(36);
    me = { localpart: `newcomer-${suffix}`, password: 'Newcomer-passw0rd!' };
    me.userId = `@${me.localpart}:${homeserver().server_name}`;
    const registered = await registerUser();
    other = { ...registered, http: await matrixUser(registered) };
    otherToken = await accessToken(registered);
  });

  after(async () => {
    fs.mkdirSync(artifacts, { recursive: true });
    fs.writeFileSync(path.join(artifacts, 'e2e-web-first-use-timings.json'), `${JSON.stringify(timings, null, 2)}\n`);
    for (const { step: name, ms } of timings) console.log(`first use: ${name}: ${ms} ms`);
    await browser?.close();
    await devhost?.stop();
  });

  test('the journey', async () => {
    await step('welcome screen shown', async () => {
      await enterDevHost(page, devhost);
      await page.waitForURL((url) => url.pathname === '/welcome');
      await page.locator('form.hv-sign-in-fields').waitFor();
    });
    await screenshot(page, 'first-use-welcome-en');

    await step('account created and signed in', async () => {
      await markWhatsNewSeen(page, me.userId);
      await page.locator('.hv-sign-in-footer button').click();
      await chooseTestServer(page, homeserver().base_url);
      await page.locator('input[autocomplete="username"]').fill(me.localpart);
      await page.locator('input[autocomplete="new-password"]').fill(me.password);
      await page.locator('form.hv-sign-in-fields button[type="submit"]:not([disabled])').click();
      await waitForHome(page, me.userId);
    });
    await screenshot(page, 'first-use-room-list-en');

    roomId = await other.http.createRoom('Welcome corner', [me.userId]);
    await other.http.send(roomId, 'Hi, welcome aboard!');
    await step('invitation accepted from the inbox', async () => {
      await page.locator('.hv-inbox-button button').click();
      const invite = page.locator(`.hv-inbox-entry[data-room-id="${roomId}"]`);
      await invite.waitFor({ timeout: LIVE_TIMEOUT_MS });
      await invite.getByRole('button', { name: 'Accept' }).click();
      await input(page).waitFor({ timeout: LIVE_TIMEOUT_MS });
    });
    await step('conversation shows the first message', async () => {
      await rowWith(page, 'Hi, welcome aboard!').waitFor({ timeout: LIVE_TIMEOUT_MS });
    });

    await step('reply sent', async () => {
      const theirs = rowWith(page, 'Hi, welcome aboard!').first();
      await theirs.hover();
      await theirs.getByRole('button', { name: 'Reply', exact: true }).click();
      await input(page).click();
      await page.keyboard.type('Thanks, glad to be here');
      await page.keyboard.press('Enter');
      const sent = await newestMessage(otherToken, roomId, me.userId, (event) =>
        assert.equal(event.content.body, 'Thanks, glad to be here'),
      );
      assert.ok(sent.content['m.relates_to']?.['m.in_reply_to']?.event_id, 'the message replies');
    });

    await step('message edited', async () => {
      await input(page).click();
      await until(async () => {
        await page.keyboard.press('ArrowUp');
        await page.getByTestId('edit-composer').waitFor({ timeout: 1_000 });
      });
      await page.getByTestId('edit-composer-input').click();
      await page.keyboard.press('Control+A');
      await page.keyboard.type('Thanks, very glad to be here');
      await page.keyboard.press('Enter');
      await rowWith(page, 'Thanks, very glad to be here').waitFor({ timeout: LIVE_TIMEOUT_MS });
      await newestMessage(otherToken, roomId, me.userId, (event) =>
        assert.equal(event.content['m.new_content']?.body, 'Thanks, very glad to be here'),
      );
    });

    await step('reaction added', async () => {
      const theirs = rowWith(page, 'Hi, welcome aboard!').first();
      await theirs.hover();
      await theirs.getByRole('button', { name: 'React', exact: true }).click();
      await page.getByTestId('emoji-picker').getByRole('button', { name: 'grinning face', exact: true }).click();
      await theirs.locator('.hv-reaction').first().waitFor({ timeout: LIVE_TIMEOUT_MS });
    });
    await screenshot(page, 'first-use-conversation-en');

    await step('message deleted', async () => {
      const mine = rowWith(page, 'Thanks, very glad to be here').first();
      await mine.click({ button: 'right' });
      await page.getByRole('menuitem', { name: 'Delete' }).click();
      await dialog(page).getByRole('button', { name: /^(Delete|Confirm)$/ }).last().click();
      await page.getByText('Message deleted').first().waitFor({ timeout: LIVE_TIMEOUT_MS });
    });

    let createdId;
    await step('room created', async () => {
      await page.locator('.hv-rail-button[aria-label="Home"]').click();
      await page.locator('button[aria-label="Room list options"]').click();
      await page.getByRole('menuitem', { name: 'Create room' }).click();
      await page.getByLabel('Room name').fill('Book club');
      await dialog(page).getByRole('button', { name: 'Create', exact: true }).click();
      await page.waitForURL((url) => url.pathname.startsWith('/r/') && !url.pathname.includes(segment(roomId)), {
        timeout: LIVE_TIMEOUT_MS,
      });
      createdId = decodeURIComponent(new URL(page.url()).pathname.slice(3));
      await input(page).waitFor({ timeout: LIVE_TIMEOUT_MS });
    });

    await step('invitation sent from the members panel', async () => {
      const panel = page.getByTestId('members-panel');
      if (!(await panel.isVisible())) await page.getByRole('button', { name: 'Members' }).click();
      await panel.getByRole('button', { name: 'Invite' }).click();
      await page.getByLabel('User ID').fill(other.userId);
      await page.getByLabel('User ID').press('Enter');
      await page.locator('.hv-toast', { hasText: `Invited ${other.userId} to Book club` }).waitFor({ timeout: LIVE_TIMEOUT_MS });
      await until(async () => {
        const sync = await request(otherToken, 'GET', '/sync?timeout=0');
        assert.ok(sync.rooms?.invite?.[createdId], 'the invitation reached the other person');
      });
      // The dialog stays for further invitations; Escape closes an open suggestion list first.
      await until(async () => {
        await page.keyboard.press('Escape');
        await dialog(page).waitFor({ state: 'detached', timeout: 1_000 });
      });
    });

    await step('room renamed in its settings', async () => {
      await page.getByTestId('room-header').getByRole('button', { name: 'Room settings' }).click();
      const settings = page.locator('.hv-rs-dialog');
      await settings.getByLabel('Room name').fill('Book club (Tuesdays)');
      await settings.getByRole('button', { name: 'Save', exact: true }).click();
      await page.locator('.hv-room-list [role="option"]', { hasText: 'Book club (Tuesdays)' }).waitFor({ timeout: LIVE_TIMEOUT_MS });
      await settings.getByRole('button', { name: 'Close' }).first().click();
      await settings.waitFor({ state: 'detached' });
    });
    await screenshot(page, 'first-use-new-room-en');

    await step('signed out', async () => {
      await signOutThroughSettings(page);
      await page.locator('form.hv-sign-in-fields').waitFor();
    });

    await step('signed in again', async () => {
      await signIn(page, homeserver().base_url, me);
      await waitForHome(page, me.userId);
      await page.locator('.hv-room-list [role="option"]', { hasText: 'Book club (Tuesdays)' }).waitFor({ timeout: LIVE_TIMEOUT_MS });
    });
    await screenshot(page, 'first-use-signed-in-again-en');
  });
});
