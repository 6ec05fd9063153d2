// The user settings dialog's preference pages in Chromium through the dev host, against the
// run's throwaway homeserver, with user A in the window and B speaking by HTTP: A ignores B and
// B's messages leave A's timeline, unignoring from the privacy page brings them back; invite
// blocking and reduced motion take effect; a shortcut recorded on the keybinds page then works; the notification levels and a keyword change what
// the server holds; the developer tools write account data that the server then holds; About
// shows the version and the release notes, which also open by themselves once after an update. Screenshots of every page in English and German.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { openBrowser, screenshot, startDevHost } from './devhost.mjs';
import { homeserver, registerUser } from './homeserver.mjs';
import { accessToken, matrixUser, request } from './matrix_user.mjs';
import { openUserSettings } from './settings_dialog.mjs';
import { signInOnDevHost, waitForHome } from './sign_in.mjs';
import { LIVE_TIMEOUT_MS, until } from './until.mjs';
import { newestReleaseNotes, whatsNewSeenKey } from './whats_new_seen.mjs';

const B_SAYS = 'The ferry leaves at dawn';

const PAGES = [
  { en: 'Privacy', de: 'Datenschutz', shot: 'privacy' },
  { en: 'Notifications', de: 'Benachrichtigungen', shot: 'notifications' },
  { en: 'Accessibility', de: 'Barrierefreiheit', shot: 'accessibility' },
  { en: 'Keybinds', de: 'Tastenkürzel', shot: 'keybinds' },
  { en: 'Language', de: 'Sprache', shot: 'language' },
  { en: 'Developer', de: 'Entwickler', shot: 'developer' },
  { en: 'About', de: 'Über', shot: 'about' },
];

const pushRule = (token, kind, ruleId) => request(token, 'GET', `/pushrules/global/${kind}/${encodeURIComponent(ruleId)}`);
const hasSound = (rule) => rule.actions.some((action) => action.set_tweak === 'sound');

async function closeDialog(page, dialog) {
  // Escape from inside the dialog: a control that went away may have left the focus outside.
  await dialog.focus();
  await page.keyboard.press('Escape');
  await dialog.waitFor({ state: 'detached' });
}

async function reloadIn(page, user, language) {
  await page.evaluate((code) => localStorage.setItem('hv_language', code), language);
  await page.reload();
  await waitForHome(page, user.userId);
}

describe('preference pages of the user settings on the dev host', { timeout: 600_000 }, () => {
  let devhostA;
  let browserA;
  let pageA;
  let a;
  let b;
  let tokenA;
  let roomId;

  before(async () => {
    devhostA = await startDevHost({ testClass: false });
    [a, b] = await Promise.all([registerUser(), registerUser()]);
    const [aHttp, bHttp] = await Promise.all([matrixUser(a), matrixUser(b)]);
    tokenA = await accessToken(a);
    roomId = await bHttp.createRoom('Quay', [a.userId]);
    await aHttp.join(roomId);
    await bHttp.send(roomId, B_SAYS);
    // B speaks by plain HTTP: only A's window is under test.
    browserA = await openBrowser();
    pageA = browserA.page;
    await signInOnDevHost(pageA, devhostA, a);
  });

  after(async () => {
    await browserA?.close();
    await devhostA?.stop();
  });

  test("A ignores B, B's messages leave A's timeline, and unignoring from the privacy page brings them back", async () => {
    const message = pageA.locator('.hv-timeline .hv-message-body', { hasText: B_SAYS });
    await pageA.locator(`.hv-room-list [role="option"][data-room-id="${roomId}"]`).click();
    await message.waitFor({ timeout: LIVE_TIMEOUT_MS });

    // B's card from the members list: Ignore, confirmed.
    const toggle = pageA.getByRole('button', { name: 'Members', exact: true });
    if ((await toggle.getAttribute('aria-pressed')) !== 'true') await toggle.click();
    await pageA.getByTestId('members-list').locator(`[data-user-id="${b.userId}"]`).click();
    await pageA.getByTestId('profile-popup').getByRole('button', { name: 'Ignore', exact: true }).click();
    await pageA.getByRole('dialog').getByRole('button', { name: 'Confirm' }).click();
    await message.waitFor({ state: 'detached', timeout: LIVE_TIMEOUT_MS });

    const dialog = await openUserSettings(pageA, { tab: 'Privacy' });
    const row = dialog.getByTestId('ignored-users').locator(`[data-user-id="${b.userId}"]`);
    await row.waitFor({ timeout: LIVE_TIMEOUT_MS });
    await screenshot(pageA, 'preferences-privacy-ignored-en');
    await row.getByRole('button', { name: 'Unignore' }).click();
    await pageA.getByRole('dialog', { name: `Unignore ${b.localpart}` }).getByRole('button', { name: 'Confirm' }).click();
    const reload = pageA.getByRole('dialog', { name: 'Reload to show their messages?' });
    await reload.waitFor();
    // The list follows the server's answer before the reload.
    await dialog.getByText("You haven't ignored anyone.").waitFor({ timeout: LIVE_TIMEOUT_MS });
    const ignored = await request(tokenA, 'GET', `/user/${encodeURIComponent(a.userId)}/account_data/m.ignored_user_list`);
    assert.deepEqual(Object.keys(ignored.ignored_users ?? {}), []);
    await Promise.all([pageA.waitForEvent('load'), reload.getByRole('button', { name: 'Reload now' }).click()]);
    await waitForHome(pageA, a.userId);
    await pageA.locator(`.hv-room-list [role="option"][data-room-id="${roomId}"]`).click();
    await message.waitFor({ timeout: LIVE_TIMEOUT_MS });
  });

  test('blocking all invites writes the type the server supports, and unblocking empties it', async () => {
    const { unstable_features: features = {} } = await (await fetch(`${homeserver().base_url}/_matrix/client/versions`)).json();
    const type = features['org.matrix.msc4380.stable']
      ? 'm.invite_permission_config'
      : features['org.matrix.msc4380']
        ? 'org.matrix.msc4380.invite_permission_config'
        : null;
    const dialog = await openUserSettings(pageA, { tab: 'Privacy' });
    const block = dialog.getByRole('switch', { name: 'Block all invites' });
    if (!type) {
      // A server without invite blocking gets no switch at all.
      await dialog.getByText("You haven't ignored anyone.").waitFor({ timeout: LIVE_TIMEOUT_MS });
      assert.equal(await block.count(), 0);
      await closeDialog(pageA, dialog);
      return;
    }
    const aHttp = await matrixUser(a);
    await block.click();
    await until(async () => assert.deepEqual(await aHttp.accountData(type), { default_action: 'block' }));
    await until(async () => assert.equal(await block.getAttribute('aria-checked'), 'true'));
    await block.click();
    await until(async () => assert.deepEqual(await aHttp.accountData(type), {}));
    await until(async () => assert.equal(await block.getAttribute('aria-checked'), 'false'));
    await closeDialog(pageA, dialog);
  });

  test('the keyboard help opens the keybinds page, where a recorded shortcut then toggles mute', async () => {
    await pageA.keyboard.press('Control+Slash');
    const dialog = pageA.locator('.hv-us-dialog');
    await dialog.getByRole('tab', { name: 'Keybinds', selected: true }).waitFor();
    await dialog.locator('.hv-us-loading').waitFor({ state: 'detached' });
    const mute = dialog.getByRole('button', { name: 'Change shortcut for Toggle Mute' });
    assert.equal(await mute.getAttribute('data-shortcut'), 'Ctrl+Shift+KeyM');

    // Escape alone cancels and keeps the dialog open; the keys held show while recording.
    await mute.click();
    await dialog.getByText('Esc to cancel').waitFor();
    await pageA.keyboard.press('Escape');
    await dialog.getByText('Esc to cancel').waitFor({ state: 'detached' });
    assert.equal(await mute.getAttribute('data-shortcut'), 'Ctrl+Shift+KeyM');

    await mute.click();
    await pageA.keyboard.down('Control');
    await pageA.keyboard.down('Alt');
    await until(async () => assert.deepEqual(await mute.locator('kbd').allInnerTexts(), ['Ctrl', 'Alt']));
    await screenshot(pageA, 'preferences-keybinds-recording-en');
    await pageA.keyboard.press('KeyJ');
    await pageA.keyboard.up('Alt');
    await pageA.keyboard.up('Control');
    await until(async () => assert.equal(await mute.getAttribute('data-shortcut'), 'Ctrl+Alt+KeyJ'));
    assert.equal(JSON.parse(await pageA.evaluate(() => localStorage.getItem('hv_keybinds'))).toggleMute, 'Ctrl+Alt+KeyJ');

    // A lone modifier, pressed and released, is a shortcut too.
    const deafen = dialog.getByRole('button', { name: 'Change shortcut for Toggle Deafen' });
    await deafen.click();
    await pageA.keyboard.down('ControlRight');
    await pageA.keyboard.up('ControlRight');
    await until(async () => assert.equal(await deafen.getAttribute('data-shortcut'), 'ControlRight'));
    await dialog.locator('[data-action="toggleDeafen"]').getByRole('button', { name: 'Reset to default' }).click();
    await until(async () => assert.equal(await deafen.getAttribute('data-shortcut'), 'Ctrl+Shift+KeyD'));

    // Push to talk: its row shows with the switch; once it has a key, a shell that cannot watch
    // keys system-wide (as the dev host's) answers so, and the page says the window must be focused.
    await dialog.getByRole('switch', { name: 'Push to talk' }).click();
    const talk = dialog.getByRole('button', { name: 'Change shortcut for Push to talk' });
    await talk.click();
    await pageA.keyboard.press('KeyV');
    await until(async () => assert.equal(await talk.getAttribute('data-shortcut'), 'KeyV'));
    await dialog.getByTestId('ptt-note').waitFor();
    await screenshot(pageA, 'preferences-keybinds-en');
    await dialog.locator('[data-action="pushToTalk"]').getByRole('button', { name: 'Clear' }).click();
    await until(async () => assert.equal(await talk.getAttribute('data-shortcut'), ''));
    await dialog.getByRole('switch', { name: 'Push to talk' }).click();

    await closeDialog(pageA, dialog);
    const panel = pageA.locator('.hv-user-panel');
    await panel.getByRole('button', { name: 'Mute', exact: true }).waitFor();
    await pageA.keyboard.press('Control+Alt+KeyJ');
    await panel.getByRole('button', { name: 'Unmute', exact: true }).waitFor();
    // The old shortcut does nothing any more; the new one toggles back.
    await pageA.keyboard.press('Control+Shift+KeyM');
    await panel.getByRole('button', { name: 'Unmute', exact: true }).waitFor();
    await pageA.keyboard.press('Control+Alt+KeyJ');
    await panel.getByRole('button', { name: 'Mute', exact: true }).waitFor();
  });

  test('notification levels and keywords change the push rules the server holds', async () => {
    const dialog = await openUserSettings(pageA, { tab: 'Notifications' });
    const rooms = dialog.locator('[data-group="rooms"]').getByRole('button', { name: 'Rooms' });
    await until(async () => assert.equal(await rooms.isEnabled(), true));

    await rooms.click();
    await pageA.getByRole('option', { name: 'Notify loud' }).click();
    await until(async () => {
      assert.ok(hasSound(await pushRule(tokenA, 'underride', '.m.rule.message')));
      assert.ok(hasSound(await pushRule(tokenA, 'underride', '.m.rule.encrypted')));
    });
    await until(async () => assert.equal(await rooms.innerText(), 'Notify loud'));

    const dms = dialog.locator('[data-group="dms"]').getByRole('button', { name: 'Direct messages' });
    await until(async () => assert.equal(await dms.isEnabled(), true));
    await dms.click();
    await pageA.getByRole('option', { name: 'Disable' }).click();
    await until(async () => {
      const rule = await pushRule(tokenA, 'underride', '.m.rule.room_one_to_one');
      assert.ok(rule.actions.length === 0 || rule.actions.includes('dont_notify') || rule.enabled === false);
    });
    await until(async () => assert.equal(await dms.innerText(), 'Disable'));

    const keyword = dialog.getByRole('textbox', { name: 'Add a keyword' });
    await until(async () => assert.equal(await keyword.isEnabled(), true));
    await keyword.fill('  lighthouse  ');
    await keyword.press('Enter');
    await dialog.getByTestId('keywords').getByText('lighthouse', { exact: true }).waitFor({ timeout: LIVE_TIMEOUT_MS });
    const rules = await request(tokenA, 'GET', '/pushrules/');
    assert.ok(rules.global.content.some((rule) => rule.rule_id === 'lighthouse' && rule.pattern === 'lighthouse'));
    await until(async () => assert.equal(await keyword.isEnabled(), true));
    await keyword.fill('lighthouse');
    await dialog.getByRole('button', { name: 'Add', exact: true }).click();
    await dialog.getByText('This keyword is already set.').waitFor();
    await screenshot(pageA, 'preferences-notifications-en');

    await dialog.getByRole('button', { name: 'Remove keyword lighthouse' }).click();
    await dialog.getByText('No keywords yet.').waitFor({ timeout: LIVE_TIMEOUT_MS });
    const after = await request(tokenA, 'GET', '/pushrules/');
    assert.ok(!(after.global.content ?? []).some((rule) => rule.rule_id === 'lighthouse'));
    await closeDialog(pageA, dialog);
  });

  test('developer tools show the token only when asked and write account data the server then holds', async () => {
    const dialog = await openUserSettings(pageA, { tab: 'Developer' });
    await dialog.getByRole('switch', { name: 'Enable developer mode' }).click();
    const token = dialog.getByTestId('access-token');
    assert.match(await token.innerText(), /^•+$/);
    await dialog.getByRole('button', { name: 'Show' }).click();
    assert.match(await token.innerText(), /^\S{10,}$/);
    await dialog.getByRole('button', { name: 'Hide' }).click();
    assert.match(await token.innerText(), /^•+$/);

    await dialog.getByRole('button', { name: 'Account data' }).click();
    await dialog.getByRole('button', { name: 'Add', exact: true }).click();
    const editor = dialog.getByTestId('account-data-editor');
    await editor.getByRole('textbox', { name: 'Event type' }).fill('org.example.setting');
    const content = editor.getByRole('textbox', { name: 'Content' });
    await content.fill('[1, 2]');
    await editor.getByText('Content must be a JSON object.').waitFor();
    assert.equal(await editor.getByRole('button', { name: 'Save' }).isEnabled(), false);
    await content.fill('{ "volume": 7 }');
    await editor.getByRole('button', { name: 'Save' }).click();
    await editor.getByText('Account data saved.').waitFor({ timeout: LIVE_TIMEOUT_MS });
    const aHttp = await matrixUser(a);
    assert.deepEqual(await aHttp.accountData('org.example.setting'), { volume: 7 });

    // Opened again from the list: the stored content, printed; Save once it changed.
    await editor.getByRole('button', { name: 'Back' }).click();
    await dialog.getByTestId('account-data-types').getByRole('button', { name: 'org.example.setting' }).click();
    await until(async () => assert.equal(await content.inputValue(), '{\n  "volume": 7\n}'));
    assert.equal(await editor.getByRole('button', { name: 'Save' }).isEnabled(), false);
    await content.fill('{ "volume": 9 }');
    await editor.getByRole('button', { name: 'Save' }).click();
    await until(async () => assert.deepEqual(await aHttp.accountData('org.example.setting'), { volume: 9 }));
    await screenshot(pageA, 'preferences-developer-editor-en');
    await closeDialog(pageA, dialog);
  });

  test('reduced motion marks the root and turns autoplay of animated images off, and back on', async () => {
    const dialog = await openUserSettings(pageA, { tab: 'Accessibility' });
    const autoplay = dialog.getByRole('switch', { name: 'Autoplay GIFs and animated stickers' });
    if ((await autoplay.getAttribute('aria-checked')) !== 'true') await autoplay.click();
    const choose = async (label) => {
      await dialog.getByRole('button', { name: 'Reduce motion' }).click();
      await pageA.getByRole('option', { name: label, exact: true }).click();
    };
    const rootReduces = () => pageA.evaluate(() => document.documentElement.classList.contains('reduce-motion'));
    await choose('On');
    await until(async () => assert.equal(await rootReduces(), true));
    await until(async () => assert.equal(await autoplay.getAttribute('aria-checked'), 'false'));
    await choose('Off');
    await until(async () => assert.equal(await rootReduces(), false));
    await until(async () => assert.equal(await autoplay.getAttribute('aria-checked'), 'true'));
    await closeDialog(pageA, dialog);
  });

  test("About shows the version and opens what's new", async () => {
    const dialog = await openUserSettings(pageA, { tab: 'About' });
    assert.match(await dialog.getByTestId('about-version').innerText(), /^v\d+\.\d+\.\d+/);
    await dialog.getByRole('button', { name: "What's new" }).click();
    const notes = pageA.getByRole('dialog', { name: "What's new in 26.11.0" });
    await notes.locator('h2').first().waitFor();
    await screenshot(pageA, 'preferences-whats-new-en');
    await notes.getByRole('button', { name: 'Got it' }).click();
    await notes.waitFor({ state: 'detached' });
    assert.equal(await pageA.evaluate((id) => localStorage.getItem(`hv_whats_new_seen::${id}`), a.userId), '"26.11.0"');
    await closeDialog(pageA, dialog);
  });

  test("what's new opens by itself once after an update, and not again", async () => {
    const newest = newestReleaseNotes();
    // The account last saw an older release: the next start opens the notes over the frame.
    await pageA.evaluate((key) => localStorage.setItem(key, '"26.10.3"'), whatsNewSeenKey(a.userId));
    await pageA.reload();
    await waitForHome(pageA, a.userId);
    const notes = pageA.getByRole('dialog', { name: `What's new in ${newest}` });
    await notes.locator('h2').first().waitFor({ timeout: LIVE_TIMEOUT_MS });
    await notes.getByRole('button', { name: 'Got it' }).click();
    await notes.waitFor({ state: 'detached' });
    assert.equal(await pageA.evaluate((key) => localStorage.getItem(key), whatsNewSeenKey(a.userId)), JSON.stringify(newest));

    // The start after that shows the frame alone: by the time the settings dialog has opened
    // over the loaded room list, the notes would long have opened.
    await pageA.reload();
    await waitForHome(pageA, a.userId);
    await pageA.locator('.hv-room-list [role="option"]').first().waitFor({ timeout: LIVE_TIMEOUT_MS });
    const dialog = await openUserSettings(pageA);
    assert.equal(await pageA.getByRole('dialog', { name: /^What's new/ }).count(), 0);
    await closeDialog(pageA, dialog);
  });

  test('the language page switches the interface at once; every page in English and German', async () => {
    for (const language of ['en', 'de']) {
      if (language === 'de') await reloadIn(pageA, a, 'de');
      const dialog = await openUserSettings(pageA, { label: language === 'de' ? 'Benutzereinstellungen' : 'User Settings' });
      for (const entry of PAGES) {
        await dialog.getByRole('tab', { name: entry[language], exact: true }).click();
        await dialog.getByRole('tabpanel', { name: entry[language] }).waitFor();
        await dialog.locator('.hv-us-loading').waitFor({ state: 'detached' });
        await dialog.locator('.hv-pref-page .hv-spinner').first().waitFor({ state: 'detached' });
        await screenshot(pageA, `preferences-${entry.shot}-page-${language}`);
      }
      if (language === 'de') {
        const what = pageA.getByRole('button', { name: 'Neuigkeiten' });
        await what.click();
        await pageA.getByRole('dialog', { name: 'Neu in 26.11.0' }).waitFor();
        await screenshot(pageA, 'preferences-whats-new-de');
        await pageA.getByRole('button', { name: 'Verstanden' }).click();
      }
      await closeDialog(pageA, dialog);
    }
    const dialog = await openUserSettings(pageA, { label: 'Benutzereinstellungen', tab: 'Sprache' });
    await dialog.getByRole('button', { name: 'Anzeigesprache' }).click();
    await pageA.getByRole('option', { name: 'English' }).click();
    await dialog.getByRole('tab', { name: 'Language', exact: true }).waitFor();
    assert.equal(await pageA.evaluate(() => localStorage.getItem('hv_language')), 'en');
    await closeDialog(pageA, dialog);
  });
});
