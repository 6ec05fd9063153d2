// The spaces journey against the run's throwaway homeserver, in Chromium through the dev host:
// another user builds a space with a sub-space and rooms by raw HTTP (one room listed by both),
// our user joins them, signs in through the welcome screen and finds the space in the bar as a
// tree that shows the shared room once; Ctrl+K finds and opens a room; a permalink opens a room.
// Screenshots of the space and the search, in English and German, go to the test artifacts.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, describe, test } from 'node:test';

import { enterDevHost, openBrowser, screenshot, startDevHost } from './devhost.mjs';
import { homeserver, registerUser } from './homeserver.mjs';
import { accessToken, matrixUser, request } from './matrix_user.mjs';
import { signIn, waitForHome } from './sign_in.mjs';

const SIGN_IN_TIMEOUT_MS = 60_000;
const here = path.dirname(fileURLToPath(import.meta.url));

const encode = encodeURIComponent;

async function createRoom(token, name, { space = false, alias } = {}) {
  const body = { name, preset: 'public_chat', ...(alias ? { room_alias_name: alias } : {}) };
  if (space) body.creation_content = { type: 'm.space' };
  return (await request(token, 'POST', '/createRoom', body)).room_id;
}

async function addChild(token, spaceId, childId) {
  await request(token, 'PUT', `/rooms/${encode(spaceId)}/state/m.space.child/${encode(childId)}`, {
    via: [homeserver().server_name],
  });
}

/** Opens every closed section of the space overview, waiting for each to show its rooms. */
async function openAllSections(page) {
  for (;;) {
    const closed = page.locator('.hv-space-section-toggle[aria-expanded="false"]');
    if ((await closed.count()) === 0) return;
    await closed.first().click();
  }
}

/** Why the space tree cannot show yet: the core methods it reads that the core's method list
 * still marks as not built; false when all are there. */
function treeMissing() {
  const list = fs.readFileSync(path.resolve(here, '../../core/rpc/method_list.inc'), 'utf8');
  const missing = ['spaceGraph', 'spaceHierarchy'].filter((method) =>
    list.split('\n').some((line) => line.includes(`, ${method},`) && line.trimEnd().endsWith('not_built)')),
  );
  return missing.length > 0 ? `the core does not answer ${missing.join(' and ')} yet` : false;
}

describe('spaces, search and permalinks on the dev host', { timeout: 300_000 }, () => {
  let devhost;
  let browser;
  let page;
  let me;
  const ids = {};

  before(async () => {
    me = await registerUser();
    const other = await registerUser();
    const theirs = await accessToken(other);
    const suffix = Date.now().toString(36);
    ids.space = await createRoom(theirs, 'Orchard Collective', { space: true });
    ids.sub = await createRoom(theirs, 'Cider Works', { space: true });
    ids.general = await createRoom(theirs, 'orchard-general', { alias: `orchard-general-${suffix}` });
    ids.press = await createRoom(theirs, 'pressing-schedule');
    ids.shared = await createRoom(theirs, 'harvest-shared');
    ids.generalAlias = `#orchard-general-${suffix}:${homeserver().server_name}`;
    for (const child of [ids.general, ids.sub, ids.shared]) await addChild(theirs, ids.space, child);
    for (const child of [ids.press, ids.shared]) await addChild(theirs, ids.sub, child);

    const mine = await matrixUser(me);
    for (const id of [ids.space, ids.sub, ids.general, ids.press, ids.shared]) await mine.join(id);

    devhost = await startDevHost({ testClass: false });
    browser = await openBrowser();
    page = browser.page;
  });

  after(async () => {
    await browser?.close();
    await devhost?.stop();
  });

  test('signs in and lists the space in the bar', async () => {
    await enterDevHost(page, devhost);
    await page.waitForURL((url) => url.pathname === '/welcome');
    await signIn(page, homeserver().base_url, me);
    await waitForHome(page, me.userId);
    await page.locator(`.hv-rail-avatar[data-space-id="${ids.space}"]`).waitFor({ timeout: SIGN_IN_TIMEOUT_MS });
    assert.equal(await page.locator('.hv-rail-action:disabled').count(), 0, 'adding a space and exploring are offered');
  });

  test('shows the space as a tree with the shared room once', { skip: treeMissing() }, async () => {
    const spaceButton = page.locator(`.hv-rail-avatar[data-space-id="${ids.space}"]`);
    await spaceButton.waitFor({ timeout: SIGN_IN_TIMEOUT_MS });
    // The first click chooses the space's view (its best room, or its overview); a click on the
    // current space opens its overview.
    await spaceButton.click();
    await page.locator(`.hv-rail-button-active .hv-rail-avatar[data-space-id="${ids.space}"]`).waitFor();
    await spaceButton.click();
    await page.waitForURL((url) => decodeURIComponent(url.pathname) === `/space/${ids.space}`);
    await page.locator('.hv-space-title', { hasText: 'Orchard Collective' }).waitFor();

    // The tree fills in as the graph and the hierarchies arrive.
    await page.locator(`[data-section$="::${ids.sub}"]`).waitFor({ timeout: 30_000 });
    await openAllSections(page);
    const sub = page.locator(`[data-section$="::${ids.sub}"]`);
    await sub.locator(`[data-room-id="${ids.press}"]`).waitFor({ timeout: 30_000 });
    await sub.locator(`[data-room-id="${ids.shared}"]`).waitFor();
    await page.locator(`[data-section$="::root"] [data-room-id="${ids.general}"]`).waitFor();
    assert.equal(await page.locator(`.hv-space-overview [data-room-id="${ids.shared}"]`).count(), 1, 'the shared room shows once');
    assert.equal(await page.locator(`.hv-nav-panel [data-room-id="${ids.shared}"]`).count(), 1, 'the room list shows it once too');
    await screenshot(page, 'space-en');
  });

  test('finds and opens a room with Ctrl+K', async () => {
    await page.keyboard.press('Control+k');
    const field = page.locator('.hv-global-search input');
    await field.waitFor();
    await field.fill('pressing');
    await page.locator('.hv-finder-row-active', { hasText: 'pressing-schedule' }).waitFor();
    await screenshot(page, 'search-en');
    await page.keyboard.press('Enter');
    await page.waitForURL((url) => decodeURIComponent(url.pathname) === `/r/${ids.press}`);
    assert.equal(await page.locator('.hv-global-search').count(), 0, 'the search closed');
  });

  test('opens a room from a permalink', async () => {
    await page.goto(new URL(`/to#/${encode(ids.generalAlias)}`, devhost.url).href);
    await page.waitForURL((url) => decodeURIComponent(url.pathname) === `/r/${ids.general}`, { timeout: 30_000 });
    // A clicked permalink opens inside the window too, rather than in the system browser.
    await page.evaluate((href) => {
      const link = Object.assign(document.createElement('a'), { href, id: 'e2e-permalink', textContent: 'space' });
      document.querySelector('.hv-client-main').append(link);
    }, `https://matrix.to/#/${encode(ids.space)}`);
    await page.locator('#e2e-permalink').click();
    await page.waitForURL((url) => decodeURIComponent(url.pathname) === `/space/${ids.space}`, { timeout: 30_000 });
  });

  test('shows the space in German', { skip: treeMissing() }, async () => {
    await page.evaluate(() => localStorage.setItem('hv_language', 'de'));
    await page.goto(new URL(`/space/${encode(ids.space)}`, devhost.url).href);
    await page.locator('.hv-space-title', { hasText: 'Orchard Collective' }).waitFor({ timeout: SIGN_IN_TIMEOUT_MS });
    await page.locator('.hv-loading-view').waitFor({ state: 'detached', timeout: SIGN_IN_TIMEOUT_MS });
    await page.locator(`[data-section$="::${ids.sub}"] [data-room-id="${ids.press}"]`).waitFor({ timeout: 30_000 });
    await page.locator('.hv-space-section-title', { hasText: 'Räume' }).waitFor();
    await screenshot(page, 'space-de');
  });

  test('searches in German', async () => {
    await page.evaluate(() => localStorage.setItem('hv_language', 'de'));
    await page.goto(new URL('/', devhost.url).href);
    await page.locator('.hv-space-rail').waitFor({ timeout: SIGN_IN_TIMEOUT_MS });
    await page.locator('.hv-loading-view').waitFor({ state: 'detached', timeout: SIGN_IN_TIMEOUT_MS });
    await page.keyboard.press('Control+k');
    await page.locator('.hv-finder-section-title', { hasText: 'Orte' }).waitFor();
    await page.locator('.hv-finder-section-title', { hasText: 'Zuletzt' }).waitFor();
    await page.locator('.hv-finder-row', { hasText: 'pressing-schedule' }).waitFor();
    await screenshot(page, 'search-de');
    await page.locator('.hv-global-search input').fill('*');
    await page.locator('.hv-finder-row', { hasText: 'Cider Works' }).waitFor();
    assert.equal(await page.locator('.hv-finder-row', { hasText: 'pressing-schedule' }).count(), 0, 'the prefix keeps only spaces');
    await page.keyboard.press('Escape');
    await page.locator('.hv-global-search').waitFor({ state: 'detached' });
  });
});
