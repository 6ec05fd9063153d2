// More of the conversation view against the run's throwaway homeserver, in Chromium through the
// dev host: the thread panel draws its root once; a room's custom emoji show in its messages; a
// call pill lists everyone who took part; a message's source opens from its menu in
// developer mode and closes with Escape; losing the connection says so under the conversation,
// and a picture that failed to load meanwhile loads once the connection is back. A loses its
// connection for real: A's client talks to the homeserver through a loopback relay of this
// test's own, which the test cuts and mends. Screenshots in English and German go to the test
// artifacts.
import assert from 'node:assert/strict';
import net from 'node:net';
import { after, before, describe, test } from 'node:test';

import { enterDevHost, openBrowser, screenshot, startDevHost } from './devhost.mjs';
import { homeserver, registerUser } from './homeserver.mjs';
import { accessToken, matrixUser, request } from './matrix_user.mjs';
import { gif, png, rawUser } from './raw_user.mjs';
import { signIn, waitForHome } from './sign_in.mjs';
import { LIVE_TIMEOUT_MS, until } from './until.mjs';

/** A TCP relay on loopback to the homeserver; `cut` drops every open connection and refuses new
 * ones until `mend`. */
async function startRelay(target) {
  const open = new Set();
  let cut = false;
  const server = net.createServer((client) => {
    if (cut) {
      client.destroy();
      return;
    }
    const upstream = net.connect(Number(target.port), target.hostname);
    const pair = [client, upstream];
    for (const socket of pair) {
      open.add(socket);
      socket.on('error', () => {});
      socket.on('close', () => {
        open.delete(socket);
        for (const other of pair) other.destroy();
      });
    }
    client.pipe(upstream);
    upstream.pipe(client);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return {
    url: `http://127.0.0.1:${server.address().port}`,
    cut() {
      cut = true;
      for (const socket of open) socket.destroy();
    },
    mend() {
      cut = false;
    },
    close: () => new Promise((resolve) => server.close(resolve)),
  };
}

const rowOf = (page, eventId) => page.locator(`.hv-timeline [data-event-id="${eventId}"]`);

async function openRoom(page, name) {
  await page.locator('.hv-room-list [role="option"]', { hasText: name }).click();
  await page.locator('.hv-room-pane-title', { hasText: name }).waitFor({ timeout: LIVE_TIMEOUT_MS });
  await page.locator('.hv-timeline').first().waitFor();
}

async function useLanguage(page, user, language) {
  await page.evaluate((value) => localStorage.setItem('hv_language', value), language);
  await page.reload();
  await waitForHome(page, user.userId);
}

describe('conversation view: threads, event source and the connection', { timeout: 900_000 }, () => {
  let devhost;
  let browser;
  let page;
  let relay;
  let a;
  let b;
  let aHttp;
  let bHttp;
  let bRaw;
  const rooms = {};

  before(async () => {
    relay = await startRelay(new URL(homeserver().base_url));
    devhost = await startDevHost({ testClass: false });
    [a, b] = await Promise.all([registerUser(), registerUser()]);
    aHttp = await matrixUser(a);
    bHttp = await matrixUser(b);
    bRaw = await rawUser(b);
    rooms.talk = await bHttp.createRoom('Boat shed', [a.userId]);
    rooms.pictures = await bHttp.createRoom('Pictures of the quay', [a.userId]);
    await aHttp.join(rooms.talk);
    await aHttp.join(rooms.pictures);
    browser = await openBrowser();
    page = browser.page;
    await enterDevHost(page, devhost);
    await page.waitForURL((url) => url.pathname === '/welcome');
    await signIn(page, relay.url, a);
    await waitForHome(page, a.userId);
  });

  after(async () => {
    await browser?.close();
    await devhost?.stop();
    await relay?.close();
  });

  test("the thread panel shows the thread's root once, above its replies", async () => {
    const root = (await bHttp.send(rooms.talk, 'Who has the key to the shed?')).event_id;
    const reply = (
      await bRaw.put(rooms.talk, 'm.room.message', {
        msgtype: 'm.text',
        body: 'It hangs by the door.',
        'm.relates_to': { rel_type: 'm.thread', event_id: root, is_falling_back: true, 'm.in_reply_to': { event_id: root } },
      })
    ).event_id;
    await openRoom(page, 'Boat shed');
    const badge = rowOf(page, root).locator('.hv-thread-badge');
    await badge.waitFor({ timeout: LIVE_TIMEOUT_MS });
    await badge.click();
    const panel = page.getByTestId('thread-panel');
    await panel.locator(`[data-event-id="${reply}"]`).waitFor({ timeout: LIVE_TIMEOUT_MS });
    await until(async () => assert.match(await panel.getByTestId('thread-root').textContent(), /Who has the key/));
    assert.equal(await panel.locator(`[data-event-id="${root}"]`).count(), 0, 'the root is drawn again among the replies');
    assert.equal(await panel.getByText('Who has the key to the shed?').count(), 1);
    await screenshot(page, 'thread-panel-root-once');
    await page.getByRole('button', { name: 'Close' }).last().click();
  });

  test("a message's source opens from its menu in developer mode, copyable, and Escape closes it", async () => {
    const sent = (await bHttp.send(rooms.talk, 'The oars are drying on the rack.')).event_id;
    await page.evaluate(() => localStorage.setItem('hv_developer_mode', 'true'));
    for (const language of ['en', 'de']) {
      await useLanguage(page, a, language);
      await openRoom(page, 'Boat shed');
      await rowOf(page, sent).waitFor({ timeout: LIVE_TIMEOUT_MS });
      await rowOf(page, sent).click({ button: 'right' });
      await page.getByRole('menuitem', { name: language === 'en' ? 'View Source' : /Quelltext|Quelle/ }).click();
      const dialog = page.locator('.hv-source-dialog');
      await dialog.locator('.hv-source-json').first().waitFor({ timeout: LIVE_TIMEOUT_MS });
      const json = JSON.parse(await dialog.locator('.hv-source-json').first().textContent());
      assert.equal(json.event_id, sent);
      assert.equal(json.content.body, 'The oars are drying on the rack.');
      assert.match(await dialog.textContent(), new RegExp(rooms.talk.replace(/[.$!]/g, '\\$&')));
      await screenshot(page, `event-source-${language}`);
      await page.keyboard.press('Escape');
      await dialog.waitFor({ state: 'detached' });
    }
    await page.evaluate(() => localStorage.removeItem('hv_developer_mode'));
    await useLanguage(page, a, 'en');
  });

  test('a lost connection shows under the conversation, and a picture that failed meanwhile loads once it is back', async () => {
    const picture = await bRaw.picture(rooms.pictures, png(96, 64), 'image/png', 'quay.png', 96, 64);
    // A message sent after the picture, seen in the open room, says A's client has the picture's
    // event before the connection goes.
    await openRoom(page, 'Boat shed');
    const marker = (await bHttp.send(rooms.talk, 'Pictures are up.')).event_id;
    await rowOf(page, marker).waitFor({ timeout: LIVE_TIMEOUT_MS });
    relay.cut();
    const line = page.locator('.hv-offline-line');
    await line.waitFor({ timeout: LIVE_TIMEOUT_MS });
    assert.equal((await line.textContent()).trim(), 'Offline, reconnecting...');
    await openRoom(page, 'Pictures of the quay');
    const box = rowOf(page, picture).locator('[data-media-box]');
    await box.locator('.hv-media-broken').waitFor({ timeout: LIVE_TIMEOUT_MS });
    // A conversation opened while offline says so at once.
    assert.ok(await line.isVisible());
    await screenshot(page, 'conversation-offline-en');
    relay.mend();
    await line.waitFor({ state: 'detached', timeout: LIVE_TIMEOUT_MS });
    await until(async () => assert.match((await box.locator('img').getAttribute('src')) ?? '', /^blob:/));
    await screenshot(page, 'conversation-reconnected-en');

    // The same line in German.
    await useLanguage(page, a, 'de');
    await openRoom(page, 'Pictures of the quay');
    relay.cut();
    await line.waitFor({ timeout: LIVE_TIMEOUT_MS });
    assert.equal((await line.textContent()).trim(), 'Offline, Verbindung wird wiederhergestellt...');
    await screenshot(page, 'conversation-offline-de');
    relay.mend();
    await line.waitFor({ state: 'detached', timeout: LIVE_TIMEOUT_MS });
    await useLanguage(page, a, 'en');
  });

  test('an animated picture shows a still with a badge until pointed at, and a reply quotes the still', async () => {
    const sent = await bRaw.picture(rooms.talk, gif(), 'image/gif', 'flags.gif', 32, 24);
    await openRoom(page, 'Boat shed');
    const box = rowOf(page, sent).locator('[data-media-box]');
    const picture = box.locator('img');
    await box.locator('img[data-still]').waitFor({ timeout: LIVE_TIMEOUT_MS });
    assert.equal(await box.locator('.hv-gif-badge').textContent(), 'GIF');
    const still = await picture.getAttribute('src');
    // The still is a picture of its own, drawn from the first (red) frame.
    const firstPixel = await picture.evaluate((image) => {
      const canvas = document.createElement('canvas');
      canvas.width = image.naturalWidth;
      canvas.height = image.naturalHeight;
      const context = canvas.getContext('2d');
      context.drawImage(image, 0, 0);
      return [...context.getImageData(1, 1, 1, 1).data.slice(0, 3)];
    });
    assert.deepEqual(firstPixel, [220, 40, 40]);
    await box.hover();
    await until(async () => {
      assert.equal(await picture.getAttribute('data-still'), null);
      assert.notEqual(await picture.getAttribute('src'), still);
    });
    assert.equal(await box.locator('.hv-gif-badge').count(), 0);
    await page.mouse.move(2, 2);
    await until(async () => assert.equal(await picture.getAttribute('src'), still));

    // A reply to it quotes it with the same still, small.
    const reply = (
      await bRaw.put(rooms.talk, 'm.room.message', { msgtype: 'm.text', body: 'Nice flags!', 'm.relates_to': { 'm.in_reply_to': { event_id: sent } } })
    ).event_id;
    const thumbnail = rowOf(page, reply).locator('.hv-reply-quote img.hv-reply-quote-thumb');
    await until(async () => assert.equal(await thumbnail.getAttribute('src'), still));
    await screenshot(page, 'animated-still-en');
  });

  test('the classic and compact layouts, in English and German', async () => {
    await aHttp.send(rooms.talk, 'I will bring the rope tomorrow.');
    const own = (await aHttp.send(rooms.talk, 'And a thermos of tea.')).event_id;
    for (const layout of ['classic', 'compact']) {
      await page.evaluate((value) => localStorage.setItem('hv_message_layout', JSON.stringify(value)), layout);
      for (const language of ['en', 'de']) {
        await useLanguage(page, a, language);
        await openRoom(page, 'Boat shed');
        await rowOf(page, own).waitFor({ timeout: LIVE_TIMEOUT_MS });
        assert.ok(await page.locator(`.hv-timeline.hv-layout-${layout}`).isVisible());
        await screenshot(page, `layout-${layout}-${language}`);
      }
      const gutters = await page.locator('.hv-timeline .hv-message-gutter').count();
      assert.equal(gutters === 0, layout === 'compact');
    }
    await page.evaluate(() => localStorage.removeItem('hv_message_layout'));
    await useLanguage(page, a, 'en');
  });

  test("a room's custom emoji show in its messages, and unknown shortcodes stay text", async () => {
    const roomId = await bHttp.createRoom('Emoji corner', [a.userId]);
    await aHttp.join(roomId);
    const wave = await bRaw.upload(png(32, 32), 'image/png', 'wave.png');
    await bRaw.state(roomId, 'im.ponies.room_emotes', '', { pack: { display_name: 'Quay' }, images: { quay_wave: { url: wave } } });
    const sent = (await bHttp.send(roomId, 'Morning :quay_wave: and :not_an_emoji:')).event_id;
    await openRoom(page, 'Emoji corner');
    const emoji = rowOf(page, sent).locator('img.hv-emoticon');
    await until(async () => assert.match((await emoji.getAttribute('src')) ?? '', /^blob:/));
    assert.equal(await emoji.getAttribute('title'), ':quay_wave:');
    assert.match(await rowOf(page, sent).textContent(), /:not_an_emoji:/);
    await screenshot(page, 'custom-emoji-en');
  });

  test("a call's pill lists everyone who took part, in English and German", async () => {
    const CALL_MEMBER = 'org.matrix.msc3401.call.member';
    const others = await Promise.all([1, 2, 3, 4].map(() => registerUser()));
    const roomId = await bHttp.createRoom('Evening call', [a.userId, ...others.map((user) => user.userId)]);
    await aHttp.join(roomId);
    // Everyone may say that they are in the call.
    const tokenB = await accessToken(b);
    const levels = await request(tokenB, 'GET', `/rooms/${encodeURIComponent(roomId)}/state/m.room.power_levels/`);
    await bRaw.state(roomId, 'm.room.power_levels', '', { ...levels, events: { ...levels.events, [CALL_MEMBER]: 0 } });
    for (const user of [b, ...others]) {
      const raw = user === b ? bRaw : await rawUser(user);
      if (user !== b) await (await matrixUser(user)).join(roomId);
      await raw.state(roomId, CALL_MEMBER, `_${user.userId}_PHONE`, {
        application: 'm.call',
        call_id: '',
        scope: 'm.room',
        device_id: 'PHONE',
        expires: 3_600_000,
        focus_active: { type: 'livekit', focus_selection: 'oldest_membership' },
        foci_preferred: [],
      });
    }
    for (const language of ['en', 'de']) {
      await useLanguage(page, a, language);
      await openRoom(page, 'Evening call');
      const more = page.locator('.hv-call-pill-more');
      await until(async () => assert.equal((await more.textContent())?.trim(), '+2'));
      assert.equal(await page.locator('.hv-call-pill').count(), 1);
      await more.click();
      const list = page.locator('.hv-call-participants li');
      await until(async () => assert.equal(await list.count(), 5));
      await screenshot(page, `call-participants-${language}`);
      await page.keyboard.press('Escape');
    }
    await useLanguage(page, a, 'en');
  });
});
