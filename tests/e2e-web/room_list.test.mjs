// The room list against the run's throwaway homeserver, in Chromium through the dev host, with
// two users in two browsers, each on a dev host of its own (one core sends its events to one
// page): B invites A and A's inbox shows it live; accepting moves the room
// into A's list; unread and mention badges follow B's messages and clear on read; favourites
// and a drag reorder survive a reload, with the orders read back from the server; a custom
// section is made, filled, renamed and deleted. The page has no composer or invite dialog yet,
// so B's messages and invites go to the server by HTTP. Screenshots of the home view and the
// inbox, in English and German, go to the test artifacts.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { openBrowser, screenshot, startDevHost } from './devhost.mjs';
import { registerUser } from './homeserver.mjs';
import { matrixUser } from './matrix_user.mjs';
import { signInOnDevHost, waitForHome } from './sign_in.mjs';
import { LIVE_TIMEOUT_MS, until } from './until.mjs';


const row = (page, name) => page.locator('.hv-room-list [role="option"]', { hasText: name });

/** The names of the rooms in a drop group ("fav", "rooms", "section:…"), top to bottom. */
function groupNames(page, group) {
  return page.evaluate(
    (wanted) =>
      [...document.querySelectorAll('.hv-room-list .hv-drag-row')]
        .filter((element) => (wanted.endsWith(':') ? element.dataset.group.startsWith(wanted) : element.dataset.group === wanted))
        .map((element) => element.querySelector('.hv-room-row-name')?.textContent)
        .filter(Boolean),
    group,
  );
}

async function roomMenu(page, name) {
  await row(page, name).click({ button: 'right' });
  return page.locator('.hv-menu-root');
}

const menuItem = (page, label) => page.getByRole('menuitem', { name: label, exact: true });

async function answerPrompt(page, text) {
  const field = page.locator('.hv-dialog input');
  await field.fill(text);
  await page.locator('.hv-dialog').getByRole('button', { name: 'OK' }).click();
}

/** Drags one room row onto another with the pointer, in small steps as a hand would. */
async function dragRow(page, from, to) {
  const source = await row(page, from).boundingBox();
  const target = await row(page, to).boundingBox();
  await page.mouse.move(source.x + source.width / 2, source.y + source.height / 2);
  await page.mouse.down();
  await page.mouse.move(source.x + source.width / 2, source.y + source.height / 2 + 8, { steps: 4 });
  await page.mouse.move(target.x + target.width / 2, target.y + target.height / 2 + 4, { steps: 12 });
  await page.mouse.up();
}

describe('room list journey on the dev host', { timeout: 600_000 }, () => {
  let devhost;
  let devhostB;
  let browserA;
  let browserB;
  let pageA;
  let a;
  let b;
  let aHttp;
  let bHttp;
  const rooms = {};

  before(async () => {
    [devhost, devhostB] = await Promise.all([startDevHost({ testClass: false }), startDevHost({ testClass: false })]);
    [a, b] = await Promise.all([registerUser(), registerUser()]);
    [aHttp, bHttp] = await Promise.all([matrixUser(a), matrixUser(b)]);
    browserA = await openBrowser();
    browserB = await openBrowser();
    pageA = browserA.page;
    await signInOnDevHost(pageA, devhost, a);
    await signInOnDevHost(browserB.page, devhostB, b);
  });

  after(async () => {
    await browserA?.close();
    await browserB?.close();
    await devhost?.stop();
    await devhostB?.stop();
  });

  test('an invite shows in the inbox at once, and accepting it puts the room into the list', async () => {
    rooms.garden = await bHttp.createRoom('Garden', [a.userId]);
    // B's own list shows the room B made.
    await row(browserB.page, 'Garden').waitFor({ timeout: LIVE_TIMEOUT_MS });

    await pageA.locator('.hv-inbox-dot').waitFor({ timeout: LIVE_TIMEOUT_MS });
    await pageA.getByRole('button', { name: 'Inbox' }).click();
    const entry = pageA.locator('.hv-inbox-entry', { hasText: 'Garden' });
    await entry.waitFor({ timeout: LIVE_TIMEOUT_MS });
    await until(async () => assert.match(await entry.textContent(), new RegExp(`Invited by (${b.localpart}|${b.userId})`)));
    assert.equal(await row(pageA, 'Garden').count(), 0, 'an invite is not in the list');

    await entry.getByRole('button', { name: 'Accept' }).click();
    await pageA.waitForURL((url) => decodeURIComponent(url.pathname) === `/r/${rooms.garden}`, { timeout: LIVE_TIMEOUT_MS });
    await row(pageA, 'Garden').waitFor({ timeout: LIVE_TIMEOUT_MS });
    await pageA.locator('.hv-room-pane-title', { hasText: 'Garden' }).waitFor();
    assert.equal(await pageA.locator('.hv-inbox-dot').count(), 0);
    assert.equal(await pageA.title(), 'Halvorsine | Garden');
  });

  test('unread and mention badges follow the messages and clear when read', async () => {
    // An open room is read as its messages arrive: the badges are for rooms that are not open.
    await pageA.locator('.hv-rail-button[aria-label="Home"]').click();
    await pageA.waitForURL((url) => url.pathname === '/');
    const badge = row(pageA, 'Garden').locator('.hv-badge');
    await bHttp.send(rooms.garden, 'one');
    await bHttp.send(rooms.garden, 'two');
    await until(async () => assert.equal(await badge.textContent(), '2'));
    assert.equal(await row(pageA, 'Garden').locator('.hv-badge-mention').count(), 0);

    await bHttp.send(rooms.garden, `look here ${a.localpart}`, [a.userId]);
    await until(async () => assert.equal(await row(pageA, 'Garden').locator('.hv-badge-mention').textContent(), '3'));
    await pageA.locator('.hv-inbox-dot-mention').waitFor();

    await pageA.getByRole('button', { name: 'Inbox' }).click();
    await pageA.getByRole('tab', { name: /Mentions/ }).click();
    await pageA.locator('.hv-inbox-entry', { hasText: 'mentioned you' }).waitFor({ timeout: LIVE_TIMEOUT_MS });
    await pageA.keyboard.press('Escape');

    await roomMenu(pageA, 'Garden');
    await menuItem(pageA, 'Mark as read').click();
    await until(async () => assert.equal(await badge.count(), 0));
    await until(async () => assert.equal(await pageA.locator('.hv-inbox-dot').count(), 0));
  });

  test('favouriting and dragging write the new orders to the server', async () => {
    for (const name of ['Attic', 'Boiler', 'Cellar']) {
      rooms[name] = await bHttp.createRoom(name, [a.userId]);
      await aHttp.join(rooms[name]);
    }
    for (const name of ['Attic', 'Boiler', 'Cellar']) {
      await row(pageA, name).waitFor({ timeout: LIVE_TIMEOUT_MS });
      await roomMenu(pageA, name);
      await menuItem(pageA, 'Add to Favourites').click();
    }
    await until(async () => assert.deepEqual(await groupNames(pageA, 'fav'), ['Attic', 'Boiler', 'Cellar']));

    await dragRow(pageA, 'Attic', 'Cellar');
    await until(async () => assert.deepEqual(await groupNames(pageA, 'fav'), ['Boiler', 'Cellar', 'Attic']));
    await until(async () => {
      const orders = {};
      for (const name of ['Attic', 'Boiler', 'Cellar']) orders[name] = (await aHttp.tags(rooms[name])).tags['m.favourite']?.order;
      assert.deepEqual(orders, { Boiler: 0.25, Cellar: 0.5, Attic: 0.75 });
    });
  });

  // The order after a reload comes from the rooms' tags, which the core streams from its room
  // account data.
  test('the favourites and their dragged order survive a reload', async () => {
    await pageA.reload();
    await waitForHome(pageA, a.userId);
    await until(async () => assert.deepEqual(await groupNames(pageA, 'fav'), ['Boiler', 'Cellar', 'Attic']));
  });

  test('a custom section is created, filled, renamed and deleted', async () => {
    await pageA.getByRole('button', { name: 'Room list options' }).click();
    await menuItem(pageA, 'New section').click();
    await answerPrompt(pageA, 'Projects');
    const header = pageA.locator('.hv-category-section');
    await until(async () => assert.equal(await header.textContent(), 'Projects'));

    await roomMenu(pageA, 'Garden');
    await menuItem(pageA, 'Move to section').click();
    await menuItem(pageA, 'Projects').click();
    await until(async () => assert.deepEqual(await groupNames(pageA, 'section:'), ['Garden']));

    await header.getByRole('button', { name: 'Section options' }).click();
    await menuItem(pageA, 'Rename').click();
    await answerPrompt(pageA, 'Work');
    await until(async () => assert.equal(await header.textContent(), 'Work'));

    await header.getByRole('button', { name: 'Section options' }).click();
    await menuItem(pageA, 'Delete section').click();
    await pageA.locator('.hv-dialog').getByRole('button', { name: 'Delete section' }).click();
    await until(async () => assert.equal(await header.count(), 0));
    await until(async () => assert.ok((await groupNames(pageA, 'rooms')).includes('Garden')));
  });

  test('the home view and the inbox, in English and German', async () => {
    rooms.library = await bHttp.createRoom('Library', [a.userId]);
    await bHttp.send(rooms.Boiler, `the boiler needs you, ${a.localpart}`, [a.userId]);
    await row(pageA, 'Boiler').locator('.hv-badge-mention').waitFor({ timeout: LIVE_TIMEOUT_MS });
    await pageA.locator('.hv-inbox-dot-mention').waitFor({ timeout: LIVE_TIMEOUT_MS });

    for (const [language, inbox] of [
      ['en', 'Inbox'],
      ['de', 'Posteingang'],
    ]) {
      await pageA.evaluate((code) => localStorage.setItem('hv_language', code), language);
      await pageA.goto(new URL('/', devhost.url).href);
      await waitForHome(pageA, a.userId);
      await row(pageA, 'Boiler').locator('.hv-badge-mention').waitFor({ timeout: LIVE_TIMEOUT_MS });
      await screenshot(pageA, `home-${language}`);
      await pageA.getByRole('button', { name: inbox }).click();
      await pageA.locator('.hv-inbox-entry', { hasText: 'Library' }).waitFor({ timeout: LIVE_TIMEOUT_MS });
      await screenshot(pageA, `inbox-${language}`);
      await pageA.keyboard.press('Escape');
    }
    await pageA.evaluate(() => localStorage.setItem('hv_language', 'en'));

    // A narrow window shows the list with a tab bar, and an open room in place of the list.
    await pageA.setViewportSize({ width: 420, height: 820 });
    await pageA.goto(new URL('/', devhost.url).href);
    await pageA.locator('.hv-tab-bar').waitFor({ timeout: LIVE_TIMEOUT_MS });
    await row(pageA, 'Boiler').waitFor({ timeout: LIVE_TIMEOUT_MS });
    assert.equal(await pageA.locator('.hv-user-panel').count(), 0);
    await screenshot(pageA, 'home-narrow-en');
    await row(pageA, 'Garden').click();
    await pageA.locator('.hv-room-pane-title', { hasText: 'Garden' }).waitFor();
    assert.equal(await pageA.locator('.hv-room-list').isVisible(), false);
    await pageA.getByRole('button', { name: 'Home' }).click();
    await row(pageA, 'Garden').waitFor();
    await pageA.setViewportSize({ width: 1280, height: 820 });
  });
});
