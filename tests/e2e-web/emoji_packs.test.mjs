// Custom emoji, stickers and GIFs against the run's throwaway homeserver, in Chromium through
// the dev host, with two users: A makes a pack in the room's settings and uploads an image to
// it, uses its emoji in a message and as a reaction, and B sees both; A sends the pack's image
// as a sticker and, after agreeing to the GIF search, a GIF from the loopback stand-in that the
// test build is configured with; in the user settings A fills the personal pack and picks the
// room's pack as a favourite. What A sent is read back from the server by B over HTTP.
// Screenshots of each picker tab, the pack editor and the settings pages, in English and German.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import zlib from 'node:zlib';

import { enterDevHost, openBrowser, screenshot, startDevHost } from './devhost.mjs';
import { homeserver, registerUser } from './homeserver.mjs';
import { accessToken, matrixUser, request } from './matrix_user.mjs';
import { openUserSettings } from './settings_dialog.mjs';
import { signIn, waitForHome } from './sign_in.mjs';
import { LIVE_TIMEOUT_MS, until } from './until.mjs';

const segment = encodeURIComponent;
const LEGACY_PACK_TYPE = 'im.ponies.room_emotes';
const PACK_TYPE = 'm.room.image_pack';

function crc32(bytes) {
  let crc = ~0;
  for (const byte of bytes) {
    crc ^= byte;
    for (let k = 0; k < 8; k++) crc = (crc >>> 1) ^ (0xedb88320 & -(crc & 1));
  }
  return ~crc >>> 0;
}

/** A 48 × 48 PNG: a yellow face on a transparent ground. */
function facePng() {
  const size = 48;
  const rows = [];
  for (let y = 0; y < size; y++) {
    const row = [0];
    for (let x = 0; x < size; x++) {
      const dx = x - 23.5;
      const dy = y - 23.5;
      const inside = dx * dx + dy * dy <= 22 * 22;
      const eye = (Math.abs(dx + 8) < 3 || Math.abs(dx - 8) < 3) && Math.abs(dy + 6) < 4;
      const mouth = dy > 6 && dy < 11 && Math.abs(dx) < 12 && dx * dx + (dy - 2) ** 2 > 60;
      row.push(...(!inside ? [0, 0, 0, 0] : eye || mouth ? [0x4a, 0x32, 0x10, 255] : [0xff, 0xc9, 0x2e, 255]));
    }
    rows.push(...row);
  }
  const chunk = (type, data) => {
    const body = Buffer.concat([Buffer.from(type), data]);
    const length = Buffer.alloc(4);
    length.writeUInt32BE(data.length);
    const crc = Buffer.alloc(4);
    crc.writeUInt32BE(crc32(body));
    return Buffer.concat([length, body, crc]);
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(size, 0);
  header.writeUInt32BE(size, 4);
  header.set([8, 6, 0, 0, 0], 8);
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk('IHDR', header),
    chunk('IDAT', zlib.deflateSync(Buffer.from(rows))),
    chunk('IEND', Buffer.alloc(0)),
  ]);
}

/** The sender's newest event of a type in the room as the server holds it, once `check` accepts it. */
function newestEvent(token, roomId, sender, type, check) {
  return until(async () => {
    const page = await request(token, 'GET', `/rooms/${segment(roomId)}/messages?dir=b&limit=30`);
    const newest = page.chunk.find((event) => event.type === type && event.sender === sender);
    assert.ok(newest, `no ${type} yet`);
    check(newest);
    return newest;
  });
}

const input = (page) => page.getByTestId('composer-input');
const row = (page, name) => page.locator('.hv-room-list [role="option"]', { hasText: name });
const rowWith = (page, text) => page.locator('[data-event-id]', { hasText: text });
const settings = (page) => page.locator('.hv-rs-dialog');
const picker = (page) => page.locator('.hv-media-picker');

describe('emoji, stickers and GIFs on the dev host', { timeout: 600_000 }, () => {
  let devhostA;
  let devhostB;
  let browserA;
  let browserB;
  let pageA;
  let pageB;
  let a;
  let b;
  let tokenB;
  let roomId;
  let imageUrl;

  async function openSettings(page, name, tab) {
    await row(page, name).click({ button: 'right' });
    await page.getByRole('menuitem', { name: /^(Settings|Einstellungen)$/ }).click();
    await settings(page).locator('.hv-rs-tabs').waitFor({ timeout: LIVE_TIMEOUT_MS });
    await settings(page).getByRole('tab', { name: tab, exact: true }).click();
    await page.getByTestId('room-emojis-tab').waitFor();
  }

  async function openPicker(page, button) {
    await page.getByTestId('composer').getByRole('button', { name: button, exact: true }).click();
    await picker(page).waitFor();
  }

  before(async () => {
    [devhostA, devhostB] = await Promise.all([startDevHost({ testClass: false }), startDevHost({ testClass: false })]);
    [a, b] = await Promise.all([registerUser(), registerUser()]);
    const [aHttp, bHttp] = await Promise.all([matrixUser(a), matrixUser(b)]);
    tokenB = await accessToken(b);
    roomId = await aHttp.createRoom('Emoji lab', [b.userId]);
    await bHttp.join(roomId);
    await bHttp.send(roomId, 'Ready for custom emoji');
    browserA = await openBrowser();
    browserB = await openBrowser();
    pageA = browserA.page;
    pageB = browserB.page;
    for (const [page, user, host] of [
      [pageA, a, devhostA],
      [pageB, b, devhostB],
    ]) {
      await enterDevHost(page, host);
      await page.waitForURL((url) => url.pathname === '/welcome');
      await signIn(page, homeserver().base_url, user);
      await waitForHome(page, user.userId);
      await row(page, 'Emoji lab').click({ timeout: LIVE_TIMEOUT_MS });
      await input(page).waitFor({ timeout: LIVE_TIMEOUT_MS });
    }
  });

  after(async () => {
    await browserA?.close();
    await browserB?.close();
    await devhostA?.stop();
    await devhostB?.stop();
  });

  test('a pack made in the room settings holds an uploaded image, written to both pack types', async () => {
    await openSettings(pageA, 'Emoji lab', 'Emojis & Stickers');
    await settings(pageA).getByText('No emoji or sticker packs in this room yet.').waitFor();
    await settings(pageA).getByRole('button', { name: 'Create Pack' }).click();
    await pageA.getByLabel('Pack name').fill('Party');
    await pageA.locator('.hv-dialog').getByRole('button', { name: 'Create Pack' }).last().click();
    await settings(pageA).getByRole('button', { name: 'Edit Party' }).click({ timeout: LIVE_TIMEOUT_MS });

    const editor = pageA.getByTestId('pack-editor');
    await editor.getByTestId('pack-images-input').setInputFiles([
      { name: 'Blob Wave.png', mimeType: 'image/png', buffer: facePng() },
      { name: 'notes.txt', mimeType: 'text/plain', buffer: Buffer.from('not an image') },
    ]);
    await pageA.getByText('1 file skipped: unsupported format.').waitFor();
    await editor.getByRole('button', { name: 'Edit shortcode :blob_wave:' }).waitFor({ timeout: LIVE_TIMEOUT_MS });
    await editor.locator('.hv-pe-image img').waitFor({ timeout: LIVE_TIMEOUT_MS });
    await screenshot(pageA, 'pack-editor-en');
    await pageA.locator('.hv-dialog', { has: editor }).getByRole('button', { name: 'Save', exact: true }).click();
    await editor.waitFor({ state: 'detached' });

    for (const type of [LEGACY_PACK_TYPE, PACK_TYPE]) {
      await until(async () => {
        const state = await request(tokenB, 'GET', `/rooms/${segment(roomId)}/state`);
        const pack = state.find((event) => event.type === type && event.content?.pack?.display_name === 'Party');
        assert.ok(pack, `no ${type} pack yet`);
        const image = pack.content.images.blob_wave;
        assert.match(image.url, /^mxc:\/\//);
        assert.deepEqual([image.info.w, image.info.h, image.info.mimetype, image.mimetype], [48, 48, 'image/png', 'image/png']);
        imageUrl = image.url;
      });
    }
    await settings(pageA).locator('.hv-pack-row img').waitFor({ timeout: LIVE_TIMEOUT_MS });
    await screenshot(pageA, 'room-emojis-tab-en');
    // The editor gave the focus back, so Escape reaches the settings below it.
    await pageA.keyboard.press('Escape');
    await settings(pageA).waitFor({ state: 'detached' });
  });

  test('the pack emoji goes into a message and becomes a reaction, and B sees both', async () => {
    await openPicker(pageA, 'Emoji');
    const emoji = picker(pageA).getByRole('button', { name: ':blob_wave:' }).first();
    await emoji.waitFor({ timeout: LIVE_TIMEOUT_MS });
    await picker(pageA).locator('.hv-ep-section[aria-label="Party"] img').waitFor({ timeout: LIVE_TIMEOUT_MS });
    await screenshot(pageA, 'picker-emoji-en');
    await emoji.click();
    await picker(pageA).waitFor({ state: 'detached' });
    await input(pageA).locator('.hv-composer-emoticon').waitFor();
    await pageA.keyboard.type(' party time');
    await pageA.keyboard.press('Enter');

    const sent = await newestEvent(tokenB, roomId, a.userId, 'm.room.message', (event) => assert.match(event.content.body, /party time/));
    assert.equal(sent.content.body, ':blob_wave: party time');
    assert.match(sent.content.formatted_body, /<img data-mx-emoticon[^>]*src="mxc:\/\/[^"]+"/);
    assert.ok(sent.content.formatted_body.includes(imageUrl));
    await rowWith(pageB, 'party time').locator('img[title="blob_wave"]').waitFor({ timeout: LIVE_TIMEOUT_MS });

    const theirs = rowWith(pageA, 'Ready for custom emoji').first();
    await theirs.hover();
    await theirs.getByRole('button', { name: 'React', exact: true }).click();
    const floating = pageA.getByTestId('emoji-picker');
    await floating.getByRole('button', { name: ':blob_wave:' }).first().click();
    const reaction = await newestEvent(tokenB, roomId, a.userId, 'm.reaction', (event) => assert.equal(event.content['m.relates_to'].key, imageUrl));
    const [theirMessage] = (await request(tokenB, 'GET', `/rooms/${segment(roomId)}/messages?dir=b&limit=30`)).chunk.filter(
      (event) => event.sender === b.userId && event.content?.body === 'Ready for custom emoji',
    );
    assert.equal(reaction.content['m.relates_to'].event_id, theirMessage.event_id);
    await rowWith(pageB, 'Ready for custom emoji').locator('.hv-reaction .hv-reaction-key img').waitFor({ timeout: LIVE_TIMEOUT_MS });
  });

  test('the pack image is sent as a sticker', async () => {
    await openPicker(pageA, 'Stickers');
    const sticker = picker(pageA).getByRole('button', { name: 'blob_wave' });
    await sticker.locator('img').waitFor({ timeout: LIVE_TIMEOUT_MS });
    await screenshot(pageA, 'picker-stickers-en');
    await sticker.click();
    const sent = await newestEvent(tokenB, roomId, a.userId, 'm.sticker', (event) => assert.equal(event.content.url, imageUrl));
    assert.equal(sent.content.body, 'blob_wave');
    assert.deepEqual([sent.content.info.w, sent.content.info.h], [48, 48]);
  });

  test('a GIF from the search is sent after consent', async () => {
    await openPicker(pageA, 'GIF');
    await picker(pageA).getByText('Before you search GIFs').waitFor();
    await screenshot(pageA, 'picker-gif-consent-en');
    await picker(pageA).getByRole('button', { name: 'Enable GIF search' }).click();
    const tile = picker(pageA).getByRole('button', { name: 'Green disc' });
    await tile.locator('img').waitFor({ timeout: LIVE_TIMEOUT_MS });
    await picker(pageA).getByText('Powered by GIPHY').waitFor();
    await until(async () => assert.ok(await tile.locator('img').evaluate((image) => image.complete && image.naturalWidth > 0)));
    await screenshot(pageA, 'picker-gif-en');
    await tile.click();
    const sent = await newestEvent(tokenB, roomId, a.userId, 'm.sticker', (event) => assert.equal(event.content.body, 'GIF'));
    assert.match(sent.content.url, /^mxc:\/\//);
    assert.deepEqual(
      [sent.content.info.mimetype, sent.content.info.is_animated, sent.content.info.w, sent.content.info.h],
      ['image/gif', true, 32, 32],
    );
  });

  test('the personal pack and a favourite pack are kept in account data', async () => {
    const aHttp = await matrixUser(a);
    const page = await openUserSettings(pageA, { tab: 'Emojis & Stickers' });
    await page.getByTestId('emojis-stickers-page').getByText('No favorite packs yet.').waitFor();
    await page.getByRole('button', { name: 'Edit', exact: true }).click();
    const editor = pageA.getByTestId('pack-editor');
    await editor.getByTestId('pack-images-input').setInputFiles([{ name: 'Smile.png', mimeType: 'image/png', buffer: facePng() }]);
    await editor.locator('.hv-pe-image img').waitFor({ timeout: LIVE_TIMEOUT_MS });
    await pageA.locator('.hv-dialog', { has: editor }).getByRole('button', { name: 'Save', exact: true }).click();
    await until(async () => {
      const personal = await aHttp.accountData('im.ponies.user_emotes');
      assert.equal(personal?.pack?.display_name, 'personal');
      assert.match(personal.images.smile.url, /^mxc:\/\//);
      assert.deepEqual(personal.images.smile.usage, ['emoticon', 'sticker']);
    });
    await page.getByText('1 image', { exact: true }).waitFor({ timeout: LIVE_TIMEOUT_MS });

    await page.getByRole('button', { name: 'Select Packs' }).click();
    await pageA.getByRole('checkbox', { name: 'Party' }).check({ timeout: LIVE_TIMEOUT_MS });
    await until(async () => {
      for (const type of ['m.image_pack.rooms', 'im.ponies.emote_rooms']) {
        const favourites = await aHttp.accountData(type);
        assert.equal(Object.keys(favourites?.rooms?.[roomId] ?? {}).length, 1, type);
      }
    });
    await pageA.getByRole('button', { name: 'Done', exact: true }).click();
    await page.getByRole('button', { name: 'Remove from favorites' }).waitFor({ timeout: LIVE_TIMEOUT_MS });
    await screenshot(pageA, 'settings-emojis-stickers-en');
    await pageA.keyboard.press('Escape');
    await page.waitFor({ state: 'detached' });
  });

  test('the pickers and the pack editor in German', async () => {
    await pageA.evaluate(() => localStorage.setItem('hv_language', 'de'));
    await pageA.reload();
    await waitForHome(pageA, a.userId);
    await input(pageA).waitFor({ timeout: LIVE_TIMEOUT_MS });
    await openPicker(pageA, 'Emoji');
    await picker(pageA).getByText('Zuletzt verwendet').waitFor({ timeout: LIVE_TIMEOUT_MS });
    await picker(pageA).locator('.hv-ep-section[aria-label="Party"] img').waitFor({ timeout: LIVE_TIMEOUT_MS });
    await screenshot(pageA, 'picker-emoji-de');
    await picker(pageA).getByRole('tab', { name: 'Sticker' }).click();
    await picker(pageA).locator('.hv-ep-sticker img').first().waitFor({ timeout: LIVE_TIMEOUT_MS });
    await screenshot(pageA, 'picker-stickers-de');
    await picker(pageA).getByRole('tab', { name: 'GIF' }).click();
    await picker(pageA).getByRole('button', { name: 'Blue disc' }).locator('img').waitFor({ timeout: LIVE_TIMEOUT_MS });
    await screenshot(pageA, 'picker-gif-de');
    await pageA.keyboard.press('Escape');
    await picker(pageA).waitFor({ state: 'detached' });

    await openSettings(pageA, 'Emoji lab', 'Emojis & Sticker');
    await settings(pageA).getByRole('button', { name: 'Party bearbeiten' }).click({ timeout: LIVE_TIMEOUT_MS });
    await pageA.getByTestId('pack-editor').locator('.hv-pe-image img').waitFor({ timeout: LIVE_TIMEOUT_MS });
    await screenshot(pageA, 'pack-editor-de');
    await pageA.keyboard.press('Escape');
    await settings(pageA).getByRole('button', { name: 'Schließen', exact: true }).first().click();
    await openUserSettings(pageA, { label: 'Benutzereinstellungen', tab: 'Emojis & Sticker' });
    const settingsPage = pageA.getByTestId('emojis-stickers-page');
    await settingsPage.locator('.hv-pack-row', { hasText: 'Party' }).locator('img').waitFor({ timeout: LIVE_TIMEOUT_MS });
    await settingsPage.locator('.hv-pack-row', { hasText: 'personal' }).locator('img').waitFor({ timeout: LIVE_TIMEOUT_MS });
    await screenshot(pageA, 'settings-emojis-stickers-de');
    await pageA.evaluate(() => localStorage.setItem('hv_language', 'en'));
  });
});
