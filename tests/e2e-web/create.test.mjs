// Creating rooms, spaces and direct chats, inviting, and exploring the public directory, with
// two people each in their own dev host and Chromium: A creates a space, a room inside it (shown
// in the space's list at once) and a public room with an address; B finds that room in Explore
// and joins it; A starts a direct chat with B found by name, B accepts it, and starting again
// opens the same room. Screenshots of every dialog, in English and German.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, describe, test } from 'node:test';

import { enterDevHost, openBrowser, screenshot, startDevHost } from './devhost.mjs';
import { homeserver, registerUser } from './homeserver.mjs';
import { accessToken, request } from './matrix_user.mjs';
import { signIn, waitForHome } from './sign_in.mjs';

const WAIT_MS = 60_000;
const here = path.dirname(fileURLToPath(import.meta.url));
const encode = encodeURIComponent;

/** Why a test cannot run yet: the core methods it needs that the method list still marks as
 * not built; false when all are there. */
function missing(...methods) {
  const list = fs.readFileSync(path.resolve(here, '../../core/rpc/method_list.inc'), 'utf8');
  const absent = methods.filter((method) =>
    list.split('\n').some((line) => line.includes(`, ${method},`) && line.trimEnd().endsWith('not_built)')),
  );
  return absent.length > 0 ? `the core does not answer ${absent.join(' and ')} yet` : false;
}

/** One person with a dev host and a browser of their own, signed in through the welcome screen. */
async function person(user) {
  const devhost = await startDevHost({ testClass: false });
  const browser = await openBrowser();
  const { page } = browser;
  await enterDevHost(page, devhost);
  await page.waitForURL((url) => url.pathname === '/welcome');
  await signIn(page, homeserver().base_url, user);
  await waitForHome(page, user.userId);
  return {
    page,
    async close() {
      await browser.close();
      await devhost.stop();
    },
  };
}

/** The room id in the page's address once it shows `/<kind>/…`. */
async function openedId(page, kind, leaving = null) {
  const left = (url) => leaving === null || decodeURIComponent(url.pathname.slice(kind.length + 2)) !== leaving;
  await page.waitForURL((url) => url.pathname.startsWith(`/${kind}/`) && left(url), { timeout: WAIT_MS });
  return decodeURIComponent(new URL(page.url()).pathname.slice(kind.length + 2));
}

const dialog = (page) => page.locator('.hv-dialog');

/** Chooses an entry of the menu of the list (home or direct chats). */
async function listMenu(page, entry, label = 'Room list options') {
  await page.locator(`button[aria-label="${label}"]`).click();
  await page.getByRole('menuitem', { name: entry }).click();
}

const newDirectMessage = (page) => listMenu(page, 'New Direct Message');

/** Closes whatever dialog an earlier failed step left open. */
async function closeAny(page) {
  while ((await dialog(page).count()) > 0) await closeDialog(page);
}

/** Escape closes an open suggestion list first, then the dialog. */
async function closeDialog(page) {
  for (let presses = 0; presses < 3 && (await dialog(page).count()) > 0; presses++) {
    await page.keyboard.press('Escape');
    await dialog(page).waitFor({ state: 'detached', timeout: 2_000 }).catch(() => {});
  }
  await dialog(page).waitFor({ state: 'detached' });
}

/** Waits until the user directory finds the user by the term. */
async function waitFindable(token, term, userId) {
  for (let tries = 0; tries < 240; tries++) {
    const found = await request(token, 'POST', '/user_directory/search', { search_term: term, limit: 5 });
    if (found.results.some((user) => user.user_id === userId)) return;
    await new Promise((resolve) => setTimeout(resolve, 500));
  }
  throw new Error(`the user directory never found ${userId}`);
}

/** Waits until the directory's search of the own server lists the room. */
async function waitListed(token, term, roomId) {
  for (let tries = 0; tries < 60; tries++) {
    const page = await request(token, 'POST', '/publicRooms', { filter: { generic_search_term: term }, limit: 10 });
    if (page.chunk.some((room) => room.room_id === roomId)) return;
    await new Promise((resolve) => setTimeout(resolve, 500));
  }
  throw new Error(`the directory never listed ${roomId}`);
}

describe('creating rooms and spaces, direct chats and the directory on the dev host', { timeout: 600_000 }, () => {
  const suffix = Date.now().toString(36);
  const beaName = 'Bea Lindqvist';
  let userA;
  let userB;
  let a;
  let b;
  let tokenB;
  const ids = {};

  before(async () => {
    userA = await registerUser();
    userB = await registerUser();
    tokenB = await accessToken(userB);
    await request(tokenB, 'PUT', `/profile/${encode(userB.userId)}/displayname`, { displayname: beaName });
    a = await person(userA);
    b = await person(userB);
  });

  after(async () => {
    await a?.close();
    await b?.close();
  });

  test('A creates a space from the bar, then a room inside it that shows in its list at once', async () => {
    const { page } = a;
    await closeAny(page);
    await page.locator('.hv-rail-action').first().click();
    await dialog(page).locator('.hv-dialog-title', { hasText: 'Create or Join Space' }).waitFor();
    await screenshot(page, 'create-space-choice-en');
    await page.locator('.hv-space-choice-button', { hasText: 'Create Space' }).click();
    await page.getByLabel('Space name').fill(`Harbour ${suffix}`);
    await page.getByLabel('Topic', { exact: true }).fill('Boats, tides and the people who mind them');
    await screenshot(page, 'create-space-en');
    await dialog(page).getByRole('button', { name: 'Create', exact: true }).click();
    ids.space = await openedId(page, 'space');
    await dialog(page).waitFor({ state: 'detached' });

    // A section of the space, whose header button makes a room in the space and in the section.
    await page.locator(`.hv-rail-avatar[data-space-id="${ids.space}"]`).click({ button: 'right' });
    await page.getByRole('menuitem', { name: 'New section' }).click();
    await page.locator('.hv-dialog input').fill('Docks');
    await page.keyboard.press('Enter');
    const create = page.locator('.hv-nav-panel button[aria-label="Create room"]');
    await create.first().waitFor({ timeout: WAIT_MS });
    await create.first().click();
    await dialog(page).locator('.hv-dialog-title', { hasText: `Create room in Harbour ${suffix}` }).waitFor();
    await page.getByLabel('Room name').fill('Pier chat');
    await page.getByText('Space members', { exact: true }).waitFor();
    await screenshot(page, 'create-room-in-space-en');
    await dialog(page).getByRole('button', { name: 'Create', exact: true }).click();
    ids.pier = await openedId(page, 'r');
    await page.locator(`.hv-nav-panel [data-room-id="${ids.pier}"]`).waitFor({ timeout: WAIT_MS });
    const link = await request(await accessToken(userA), 'GET', `/rooms/${encode(ids.space)}/state/m.space.child/${encode(ids.pier)}`);
    assert.deepEqual(link.via, [homeserver().server_name]);
  });

  test('A creates a sub-space from the space overview', async () => {
    const { page } = a;
    await closeAny(page);
    await page.goto(new URL(`/space/${encode(ids.space)}`, page.url()).href);
    await page.locator('.hv-space-title', { hasText: `Harbour ${suffix}` }).waitFor({ timeout: WAIT_MS });
    await page.locator('.hv-space-header-actions').getByRole('button', { name: 'Add', exact: true }).click();
    await page.getByRole('menuitem', { name: 'Create Sub-space' }).click();
    await dialog(page).locator('.hv-dialog-title', { hasText: `Creating sub-space in Harbour ${suffix}` }).waitFor();
    await page.getByLabel('Space name').fill('Boatyard');
    await page.keyboard.press('Enter');
    const sub = await openedId(page, 'space', ids.space);
    const link = await request(await accessToken(userA), 'GET', `/rooms/${encode(ids.space)}/state/m.space.child/${encode(sub)}`);
    assert.deepEqual(link.via, [homeserver().server_name]);
  });

  test('A creates a public room with an address; B finds it in Explore and joins', async () => {
    const { page } = a;
    await closeAny(page);
    await page.locator('.hv-rail-button[aria-label="Home"]').click();
    await listMenu(page, 'Create room');
    await dialog(page).locator('.hv-dialog-title', { hasText: 'Create room' }).waitFor();
    await page.getByLabel('Room name').fill(`Lighthouse ${suffix}`);
    await page.getByText('Public Room', { exact: true }).click();
    await page.getByLabel('Room address (optional)').fill(`lighthouse-${suffix}`);
    assert.equal(await page.getByRole('switch', { name: 'End-to-end encryption' }).count(), 0, 'a public room offers no encryption');
    await screenshot(page, 'create-room-public-en');
    await dialog(page).getByRole('button', { name: 'Create', exact: true }).click();
    ids.lighthouse = await openedId(page, 'r');
    const alias = await request(tokenB, 'GET', `/directory/room/${encode(`#lighthouse-${suffix}:${homeserver().server_name}`)}`);
    assert.equal(alias.room_id, ids.lighthouse);
    await waitListed(tokenB, `Lighthouse ${suffix}`, ids.lighthouse);

    const other = b.page;
    await other.locator('.hv-rail-action').nth(1).click();
    await dialog(other).locator('.hv-explore-tab-on', { hasText: homeserver().server_name }).waitFor();
    await other.getByLabel('Search', { exact: true }).fill(`Lighthouse ${suffix}`);
    const card = other.locator(`.hv-explore-card[data-room-id="${ids.lighthouse}"]`);
    await card.waitFor({ timeout: WAIT_MS });
    await screenshot(other, 'explore-en');
    await card.getByRole('button', { name: 'Join' }).click();
    assert.equal(await openedId(other, 'r'), ids.lighthouse);
    await other.locator(`.hv-nav-panel [data-room-id="${ids.lighthouse}"]`).waitFor({ timeout: WAIT_MS });
  });

  test('A starts a direct chat with B found by name; B accepts; starting again opens it', async () => {
    const { page } = a;
    await closeAny(page);
    // Searched by A, as the dialog does (the directory leaves the searcher out).
    await waitFindable(await accessToken(userA), beaName, userB.userId);
    await page.locator('.hv-rail-button[aria-label="Direct Messages"]').click();
    await newDirectMessage(page);
    await dialog(page).locator('.hv-dialog-title', { hasText: 'New Direct Message' }).waitFor();
    await page.getByLabel('User ID').fill(beaName);
    const option = page.locator('.hv-user-option', { hasText: userB.userId });
    await option.waitFor({ timeout: WAIT_MS });
    await screenshot(page, 'new-dm-en');
    await option.click();
    ids.dm = await openedId(page, 'dm');

    const other = b.page;
    await other.locator('.hv-inbox-button button').click();
    const invite = other.locator(`.hv-inbox-entry[data-room-id="${ids.dm}"]`);
    await invite.waitFor({ timeout: WAIT_MS });
    await invite.getByRole('button', { name: 'Accept' }).click();
    await invite.waitFor({ state: 'detached', timeout: WAIT_MS });
    await other.keyboard.press('Escape');

    await newDirectMessage(page);
    await page.getByLabel('User ID').fill(userB.userId);
    await page.keyboard.press('Enter');
    assert.equal(await openedId(page, 'dm'), ids.dm);
    const joined = await request(tokenB, 'GET', '/joined_rooms');
    assert.ok(joined.joined_rooms.includes(ids.dm), 'B is in the direct chat');
  });

  test('A invites B to a room from its menu', async () => {
    const { page } = a;
    await closeAny(page);
    await page.locator('.hv-rail-button[aria-label="Home"]').click();
    const row = page.locator(`.hv-nav-panel [data-room-id="${ids.lighthouse}"]`);
    await row.waitFor({ timeout: WAIT_MS });
    await row.click({ button: 'right' });
    await page.getByRole('menuitem', { name: 'Invite' }).click();
    await dialog(page).locator('.hv-dialog-title', { hasText: `Invite to Lighthouse ${suffix}` }).waitFor();
    const invitee = await registerUser();
    await page.getByLabel('User ID').fill(invitee.userId);
    await screenshot(page, 'invite-en');
    await page.keyboard.press('Enter');
    await page.locator('.hv-toast', { hasText: `Invited ${invitee.userId} to Lighthouse ${suffix}` }).waitFor({ timeout: WAIT_MS });
    await closeDialog(page);
  });

  test('founders are set in the create dialog and hold the new room', { skip: missing('serverCapabilities') }, async () => {
    const { page } = a;
    await closeAny(page);
    await page.locator('.hv-rail-button[aria-label="Home"]').click();
    await listMenu(page, 'Create room');
    await page.getByLabel('Room name').fill(`Founders ${suffix}`);
    await page.getByLabel('Add a founder').fill(userB.userId);
    await page.getByLabel('Add a founder').press('Enter');
    await page.locator('.hv-founder-row', { hasText: userB.userId }).waitFor();
    await screenshot(page, 'create-room-founders-en');
    await dialog(page).getByRole('button', { name: 'Create', exact: true }).click();
    const roomId = await openedId(page, 'r');
    const create = await request(tokenB, 'GET', `/rooms/${encode(roomId)}/state/m.room.create/`).catch(() => null);
    const tokenA = await accessToken(userA);
    const seen = create ?? (await request(tokenA, 'GET', `/rooms/${encode(roomId)}/state/m.room.create/`));
    assert.deepEqual(seen.additional_creators, [userB.userId]);
    assert.equal(seen.room_version, '12');
  });

  test('the dialogs in German', async () => {
    const { page } = a;
    await closeAny(page);
    await page.evaluate(() => localStorage.setItem('hv_language', 'de'));
    await page.goto(new URL('/', page.url()).href);
    await page.locator('.hv-loading-view').waitFor({ state: 'detached', timeout: WAIT_MS });
    await page.locator('.hv-rail-action').first().click();
    await dialog(page).locator('.hv-dialog-title', { hasText: 'Space erstellen oder beitreten' }).waitFor();
    await screenshot(page, 'create-space-choice-de');
    await page.locator('.hv-space-choice-button', { hasText: 'Space erstellen' }).click();
    await page.getByLabel('Öffentlicher Space').click();
    await screenshot(page, 'create-space-de');
    await closeDialog(page);

    await page.locator('.hv-rail-button[aria-label="Start"]').click();
    await listMenu(page, 'Raum erstellen', 'Optionen der Raumliste');
    await page.getByText('Öffentlicher Raum', { exact: true }).click();
    await screenshot(page, 'create-room-de');
    await page.getByText('Privater Raum (nur mit Einladung)', { exact: true }).click();
    await page.getByText('Sprachraum', { exact: true }).click();
    await screenshot(page, 'create-voice-room-de');
    await closeDialog(page);

    await page.locator(`.hv-nav-panel [data-room-id="${ids.lighthouse}"]`).click({ button: 'right' });
    await page.getByRole('menuitem', { name: 'Einladen' }).click();
    await page.getByLabel('Benutzer-ID').fill(beaName.split(' ')[0]);
    await page.locator('.hv-user-option', { hasText: userB.userId }).first().waitFor({ timeout: WAIT_MS });
    await screenshot(page, 'invite-de');
    await closeDialog(page);

    await page.locator('.hv-rail-action').nth(1).click();
    await page.locator(`.hv-explore-card[data-room-id="${ids.lighthouse}"]`).waitFor({ timeout: WAIT_MS });
    await screenshot(page, 'explore-de');
    await page.locator('.hv-explore-tab', { hasText: 'Andere' }).click();
    await page.locator('.hv-explore-empty', { hasText: 'Communitys entdecken' }).waitFor();
    await screenshot(page, 'explore-other-de');
    await closeDialog(page);
  });
});
