// Room settings against the run's throwaway homeserver, in Chromium through the dev host: A
// opens a room's settings from the room menu, renames it, gives it a picture, changes who may enter and what
// newcomers may read, adds an address and raises the level for sending messages; B, another
// member talking to the server by raw HTTP, sees each change in the room's state. A third user
// knocks and A lets them in from the members page; B declares a bridge and the general page
// lists it; A adds a widget in the JSON editor and opens it, after agreeing, from a page on
// another loopback origin that speaks the widget API; an upgrade invites the member to the new
// room. Screenshots of each settings page, in English and German, go to the test artifacts.
import assert from 'node:assert/strict';
import http from 'node:http';
import { after, before, describe, test } from 'node:test';

import { enterDevHost, openBrowser, screenshot, startDevHost } from './devhost.mjs';
import { homeserver, registerUser } from './homeserver.mjs';
import { accessToken, request } from './matrix_user.mjs';
import { signIn, waitForHome } from './sign_in.mjs';

const LIVE_TIMEOUT_MS = 30_000;
const POLL_MS = 100;
const segment = encodeURIComponent;

/** Polls until `check` stops throwing; throws its last failure after the time-out. */
async function until(check, timeout = LIVE_TIMEOUT_MS) {
  const end = Date.now() + timeout;
  for (;;) {
    try {
      return await check();
    } catch (failure) {
      if (Date.now() > end) throw failure;
      await new Promise((resolve) => setTimeout(resolve, POLL_MS));
    }
  }
}

// A widget's page on its own loopback origin: it says whom it was opened for, and asks the
// program for the widget API's versions until the answer arrives (the answer is sent only to
// the widget's origin, so it arriving shows the origin was recognised).
const WIDGET_PAGE = `<!doctype html><meta charset="utf-8"><title>Probe</title>
<body style="font: 16px sans-serif; padding: 16px"><h1>Probe widget</h1><p id="who"></p><p id="api">waiting</p>
<script>
const params = new URLSearchParams(location.search);
document.getElementById('who').textContent = 'Opened for ' + params.get('user');
let answered = false;
window.addEventListener('message', (event) => {
  const data = event.data;
  if (event.source !== parent || !data || data.api !== 'fromWidget' || !data.response) return;
  answered = true;
  document.getElementById('api').textContent = 'API versions: ' + data.response.supported_versions.length;
});
const ask = () => {
  if (answered) return;
  parent.postMessage({ api: 'fromWidget', widgetId: params.get('widget'), requestId: 'probe-' + Date.now(), action: 'supported_api_versions', data: {} }, '*');
  setTimeout(ask, 200);
};
ask();
</script>`;

function startWidgetServer() {
  const server = http.createServer((request, response) => {
    response.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' });
    response.end(WIDGET_PAGE);
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

const row = (page, name) => page.locator('.hv-room-list [role="option"]', { hasText: name });
const dialog = (page) => page.locator('.hv-rs-dialog');

describe('room settings on the dev host', { timeout: 300_000 }, () => {
  let devhost;
  let browser;
  let page;
  let me;
  let theirs;
  let knocker;
  let mine;
  let otherId;
  let roomId;
  let widgetServer;
  const suffix = Date.now().toString(36);
  const alias = () => `#settings-lab-${suffix}:${homeserver().server_name}`;

  /** B's view of one state event of the room, read from the server. */
  const stateOf = (type) => request(theirs, 'GET', `/rooms/${segment(roomId)}/state/${segment(type)}/`);

  async function openSettings(name) {
    await row(page, name).click({ button: 'right' });
    await page.getByRole('menuitem', { name: /^(Settings|Einstellungen)$/ }).click();
    await dialog(page).locator('.hv-rs-tabs').waitFor({ timeout: LIVE_TIMEOUT_MS });
  }

  async function showTab(label) {
    await dialog(page).getByRole('tab', { name: label, exact: true }).click();
  }

  before(async () => {
    me = await registerUser();
    const other = await registerUser();
    const third = await registerUser();
    theirs = await accessToken(other);
    knocker = await accessToken(third);
    otherId = other.userId;
    mine = await accessToken(me);
    ({ room_id: roomId } = await request(mine, 'POST', '/createRoom', { name: 'Settings lab', preset: 'public_chat' }));
    await request(theirs, 'POST', `/join/${segment(roomId)}`, {});
    widgetServer = await startWidgetServer();
    devhost = await startDevHost({ testClass: false });
    browser = await openBrowser();
    page = browser.page;
  });

  after(async () => {
    await browser?.close();
    await devhost?.stop();
    widgetServer?.close();
  });

  test('opens the settings from the room menu', async () => {
    await enterDevHost(page, devhost);
    await page.waitForURL((url) => url.pathname === '/welcome');
    await signIn(page, homeserver().base_url, me);
    await waitForHome(page, me.userId);
    await row(page, 'Settings lab').waitFor({ timeout: LIVE_TIMEOUT_MS });
    await openSettings('Settings lab');
    await dialog(page).getByLabel('Room name').waitFor();
    assert.equal(await dialog(page).getByLabel('Room name').inputValue(), 'Settings lab');
    await screenshot(page, 'room-settings-general-en');
  });

  test('renames the room and B sees the new name', async () => {
    await dialog(page).getByLabel('Room name').fill('Settings lab renamed');
    await dialog(page).getByRole('button', { name: 'Save', exact: true }).click();
    await until(async () => assert.equal((await stateOf('m.room.name')).name, 'Settings lab renamed'));
  });

  test('sets the room picture', async () => {
    const png = Buffer.from(
      'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==',
      'base64',
    );
    await dialog(page).locator('.hv-rs-file input').setInputFiles({ name: 'room.png', mimeType: 'image/png', buffer: png });
    const avatar = await until(async () => {
      const content = await stateOf('m.room.avatar');
      assert.match(content.url, /^mxc:\/\//);
      return content;
    });
    assert.equal(avatar.info.mimetype, 'image/png');
    await dialog(page).getByRole('button', { name: 'Remove avatar' }).waitFor({ timeout: LIVE_TIMEOUT_MS });
  });

  test('changes who may enter and what newcomers read', async () => {
    await dialog(page).getByRole('radio', { name: /Knock to join/ }).check();
    await dialog(page).getByRole('button', { name: 'Save', exact: true }).click();
    await until(async () => assert.equal((await stateOf('m.room.join_rules')).join_rule, 'knock'));

    await dialog(page).getByRole('button', { name: 'Message read history' }).click();
    await page.getByRole('option', { name: 'Members since joined' }).click();
    await until(async () => assert.equal((await stateOf('m.room.history_visibility')).history_visibility, 'joined'));
  });

  test('adds an address', async () => {
    await dialog(page).getByRole('textbox', { name: 'Add address' }).fill(alias());
    await dialog(page).getByRole('button', { name: 'Add address', exact: true }).click();
    await until(async () => assert.deepEqual((await stateOf('m.room.canonical_alias')).alt_aliases, [alias()]));
    const resolved = await request(theirs, 'GET', `/directory/room/${segment(alias())}`);
    assert.equal(resolved.room_id, roomId);
    const added = dialog(page).locator('.hv-rs-alias', { hasText: alias() });
    await added.waitFor({ timeout: LIVE_TIMEOUT_MS });
    await added.scrollIntoViewIfNeeded();
    await screenshot(page, 'room-settings-addresses-en');
  });

  test('raises the level for sending messages', async () => {
    await showTab('Roles & Permissions');
    const messages = dialog(page).locator('[data-power-row="m.room.message"]');
    await messages.getByRole('button').click();
    await page.getByRole('option', { name: 'Moderator', exact: true }).click();
    await screenshot(page, 'room-settings-roles-en');
    await dialog(page).getByRole('button', { name: 'Save', exact: true }).click();
    await page.getByRole('button', { name: 'Yes, change permissions' }).click();
    await until(async () => assert.equal((await stateOf('m.room.power_levels')).events['m.room.message'], 50));
    await messages.getByRole('button', { name: 'Send messages' }).filter({ hasText: 'Moderator' }).waitFor();
  });

  test('lets a knocking user in from the members page', async () => {
    await request(knocker, 'POST', `/knock/${segment(roomId)}`, { reason: 'May I?' });
    await showTab('Members');
    const pending = dialog(page).locator('.hv-rs-member', { hasText: 'May I?' });
    // The list is read again when the room's membership changes.
    await pending.waitFor({ timeout: LIVE_TIMEOUT_MS });
    await screenshot(page, 'room-settings-members-en');
    await pending.getByRole('button', { name: 'Approve' }).click();
    await pending.waitFor({ state: 'detached', timeout: LIVE_TIMEOUT_MS });
  });

  test('lists a bridge that B declares', async () => {
    const levels = await request(mine, 'GET', `/rooms/${segment(roomId)}/state/m.room.power_levels/`);
    levels.users = { ...levels.users, [otherId]: 50 };
    await request(mine, 'PUT', `/rooms/${segment(roomId)}/state/m.room.power_levels/`, levels);
    await request(theirs, 'PUT', `/rooms/${segment(roomId)}/state/m.bridge/${segment('org.example.irc://libera/#lab')}`, {
      bridgebot: '@ircbot:example.org',
      creator: otherId,
      protocol: { id: 'irc', displayname: 'IRC' },
      network: { id: 'libera', displayname: 'Libera Chat' },
      channel: { id: '#lab', displayname: '#lab', external_url: 'https://libera.chat/' },
    });
    await showTab('General');
    const bridges = dialog(page).getByTestId('room-bridges');
    await bridges.waitFor({ timeout: LIVE_TIMEOUT_MS });
    await bridges.getByText('Libera Chat').waitFor();
    await bridges.getByText('Bridge bot @ircbot:example.org', { exact: false }).waitFor();
    assert.equal(await bridges.getByRole('link', { name: '#lab' }).getAttribute('href'), 'https://libera.chat/');
    await bridges.scrollIntoViewIfNeeded();
    await screenshot(page, 'room-settings-bridges-en');
  });

  test('adds a widget in the editor and opens it after consent', async () => {
    await dialog(page).getByRole('button', { name: 'Close' }).first().click();
    await dialog(page).waitFor({ state: 'detached' });
    await page.evaluate(() => localStorage.setItem('hv_developer_mode', 'true'));
    await openSettings('Settings lab renamed');
    await showTab('Widgets');
    await dialog(page).getByText('No widgets added to this room yet.').waitFor();
    await dialog(page).getByRole('button', { name: 'Add Custom Widget' }).click();
    const editor = page.locator('.hv-rs-widget-editor');
    const { port } = widgetServer.address();
    const url = `http://127.0.0.1:${port}/probe?user=$matrix_user_id&widget=$matrix_widget_id`;
    await editor.getByLabel('Widget Name').fill('Probe');
    await editor.getByLabel('Widget Data (JSON)').fill('{ "probe": ');
    await editor.getByRole('alert').waitFor();
    await editor.getByLabel('Widget Data (JSON)').fill(JSON.stringify({ probe: { content: { type: 'm.custom', url } } }, null, 2));
    await editor.getByText('Valid JSON').waitFor();
    await screenshot(page, 'room-settings-widget-editor-en');
    await editor.getByRole('button', { name: 'Save', exact: true }).click();
    await editor.waitFor({ state: 'detached', timeout: LIVE_TIMEOUT_MS });
    const saved = await until(() => request(theirs, 'GET', `/rooms/${segment(roomId)}/state/m.room.widget/probe`));
    assert.deepEqual(saved, { type: 'm.custom', url, name: 'Probe' });

    const listed = dialog(page).locator('[data-widget-id="probe"]');
    await listed.waitFor({ timeout: LIVE_TIMEOUT_MS });
    await screenshot(page, 'room-settings-widgets-en');
    await listed.getByRole('button', { name: 'Open Probe' }).click();
    const opened = page.locator('.hv-rs-widget-dialog');
    await opened.getByText(`http://127.0.0.1:${port}`, { exact: false }).waitFor();
    assert.equal(await opened.locator('iframe').count(), 0);
    await screenshot(page, 'room-settings-widget-consent-en');
    await opened.getByRole('button', { name: 'Open widget' }).click();
    const frame = page.frameLocator('.hv-rs-widget-frame');
    await frame.getByText(`Opened for ${me.userId}`).waitFor({ timeout: LIVE_TIMEOUT_MS });
    await frame.getByText(/^API versions: [1-9]/).waitFor({ timeout: LIVE_TIMEOUT_MS });
    const sandbox = await opened.locator('iframe').getAttribute('sandbox');
    assert.deepEqual(sandbox.split(' ').sort(), ['allow-forms', 'allow-popups', 'allow-same-origin', 'allow-scripts']);
    await screenshot(page, 'room-settings-widget-open-en');
    await opened.getByRole('button', { name: 'Close' }).click();
    await opened.waitFor({ state: 'detached' });

    // The consent is remembered: the widget opens at once the next time.
    await listed.getByRole('button', { name: 'Open Probe' }).click();
    await frame.getByText(/^API versions: [1-9]/).waitFor({ timeout: LIVE_TIMEOUT_MS });
    await opened.getByRole('button', { name: 'Close' }).click();
    await opened.waitFor({ state: 'detached' });
  });

  test('shows every page in German', async () => {
    await dialog(page).getByRole('button', { name: 'Close' }).first().click();
    await dialog(page).waitFor({ state: 'detached' });
    await page.evaluate(() => localStorage.setItem('hv_language', 'de'));
    await page.goto(new URL('/', devhost.url).href);
    await page.locator('.hv-loading-view').waitFor({ state: 'detached', timeout: LIVE_TIMEOUT_MS });
    await row(page, 'Settings lab renamed').waitFor({ timeout: LIVE_TIMEOUT_MS });
    // This time from the gear in the room's header.
    await row(page, 'Settings lab renamed').click();
    const gear = page.getByTestId('room-header').getByRole('button', { name: 'Raumeinstellungen' });
    await gear.waitFor({ timeout: LIVE_TIMEOUT_MS });
    await screenshot(page, 'room-header-de');
    await gear.click();
    await dialog(page).getByLabel('Raumname').waitFor();
    await dialog(page).locator('.hv-rs-alias', { hasText: alias() }).waitFor({ timeout: LIVE_TIMEOUT_MS });
    await screenshot(page, 'room-settings-general-de');
    await showTab('Mitglieder');
    await dialog(page).getByText('Anfragen').waitFor();
    await screenshot(page, 'room-settings-members-de');
    await showTab('Rollen & Berechtigungen');
    await dialog(page).locator('[data-power-row="m.room.message"]').waitFor();
    await screenshot(page, 'room-settings-roles-de');
    await showTab('Widgets');
    await dialog(page).locator('[data-widget-id="probe"]').waitFor({ timeout: LIVE_TIMEOUT_MS });
    await screenshot(page, 'room-settings-widgets-de');
    await dialog(page).getByRole('button', { name: 'Eigenes Widget hinzufügen' }).click();
    await page.locator('.hv-rs-widget-editor').getByText('Gültiges JSON').waitFor();
    await screenshot(page, 'room-settings-widget-editor-de');
    await page.locator('.hv-rs-widget-editor').getByRole('button', { name: 'Abbrechen' }).click();
    await showTab('Allgemein');
    await dialog(page).getByTestId('room-bridges').scrollIntoViewIfNeeded();
    await screenshot(page, 'room-settings-bridges-de');
  });

  test('upgrades the room and brings its members along', async () => {
    await showTab('Allgemein');
    await dialog(page).getByRole('button', { name: 'Aktualisieren', exact: true }).click();
    await page.locator('.hv-dialog').getByRole('button', { name: 'Aktualisieren', exact: true }).last().click();
    await dialog(page).waitFor({ state: 'detached', timeout: LIVE_TIMEOUT_MS });
    const tombstone = await until(async () => {
      const content = await stateOf('m.room.tombstone');
      assert.ok(content.replacement_room);
      return content;
    });
    await page.waitForURL((url) => decodeURIComponent(url.pathname) === `/r/${tombstone.replacement_room}`);
    // The room was not public, so its other member is invited to the new one.
    const path = `/rooms/${segment(tombstone.replacement_room)}/state/m.room.member/${segment(otherId)}`;
    await until(async () => assert.equal((await request(mine, 'GET', path)).membership, 'invite'));
  });
});
