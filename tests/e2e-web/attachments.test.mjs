// Files, polls and places sent from the composer against the run's throwaway homeserver, in
// Chromium through the dev host, with users A and B each in a browser of their own: A sends a
// picture with a caption, a PDF that B downloads byte for byte, and a video; the same picture
// in an encrypted room reaches the server encrypted and shows for B; of three files added at
// once the second is cancelled and never sent; a file over the server's limit is refused
// before any upload; a poll is created, voted on by both and ended; a place is shared; a voice
// message recorded from Chromium's fake microphone plays for B. What A sent is read back from
// the server over HTTP. Screenshots of the tray, the poll and the recorder in English and German
// go to the test artifacts.
import assert from 'node:assert/strict';
import crypto from 'node:crypto';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { openBrowser, screenshot, startDevHost } from './devhost.mjs';
import { registerUser } from './homeserver.mjs';
import { accessToken, matrixUser, request } from './matrix_user.mjs';
import { png, rawUser } from './raw_user.mjs';
import { signInOnDevHost, waitForHome } from './sign_in.mjs';
import { LIVE_TIMEOUT_MS, until } from './until.mjs';

const rowOf = (page, eventId) => page.locator(`.hv-timeline [data-event-id="${eventId}"]`);
const input = (page) => page.getByTestId('composer-input');
const tiles = (page) => page.getByTestId('attachment-tile');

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

/** The sender's events of a type in the room as the server holds them, newest first. */
async function eventsBy(token, roomId, sender, type) {
  const page = await request(token, 'GET', `/rooms/${encodeURIComponent(roomId)}/messages?dir=b&limit=50`);
  return page.chunk.filter((event) => event.type === type && event.sender === sender);
}

/** Waits for the sender's newest event of the type that `check` accepts; answers it. */
function newestEvent(token, roomId, sender, type, check = () => {}) {
  return until(async () => {
    const [newest] = await eventsBy(token, roomId, sender, type);
    assert.ok(newest, `no ${type} yet`);
    check(newest);
    return newest;
  });
}

/** Opens an item of the composer's "More options" menu; the menu closes when the conversation
 * scrolls, which it may do while it settles after opening, so it is opened again until the item
 * shows. */
async function chooseMoreOption(page, name) {
  const item = page.getByRole('menuitem', { name });
  await until(async () => {
    if (!(await item.isVisible())) await page.getByTestId('composer-more').click();
    await item.click({ timeout: 1_000 });
  });
}

/** Adds files to the composer's tray through its file chooser. */
const attach = (page, files) => page.getByTestId('composer-file-input').setInputFiles(files);

/** Waits until every tile of the tray has finished its upload. */
async function uploadsDone(page, count) {
  await until(async () => assert.deepEqual(await tiles(page).evaluateAll((all) => all.map((tile) => tile.dataset.status)), new Array(count).fill('done')));
}

async function sendWithText(page, text) {
  await input(page).click();
  if (text) await page.keyboard.type(text);
  await page.keyboard.press('Enter');
  await tiles(page).first().waitFor({ state: 'detached', timeout: LIVE_TIMEOUT_MS });
}

/** A short WebM video recorded from a moving canvas in the page itself, so that no file is needed. */
async function recordVideo(page) {
  const base64 = await page.evaluate(async () => {
    const canvas = document.createElement('canvas');
    canvas.width = 320;
    canvas.height = 240;
    const context = canvas.getContext('2d');
    const recorder = new MediaRecorder(canvas.captureStream(25), { mimeType: 'video/webm' });
    const chunks = [];
    recorder.ondataavailable = (event) => chunks.push(event.data);
    const stopped = new Promise((resolve) => (recorder.onstop = resolve));
    recorder.start(100);
    for (let frame = 0; frame < 30; frame++) {
      context.fillStyle = `hsl(${frame * 12}, 70%, 50%)`;
      context.fillRect(0, 0, 320, 240);
      await new Promise((resolve) => requestAnimationFrame(resolve));
      await new Promise((resolve) => setTimeout(resolve, 40));
    }
    recorder.stop();
    await stopped;
    const bytes = new Uint8Array(await new Blob(chunks).arrayBuffer());
    let text = '';
    for (const byte of bytes) text += String.fromCharCode(byte);
    return btoa(text);
  });
  return Buffer.from(base64, 'base64');
}

describe('files, polls and places from the composer', { timeout: 1_500_000 }, () => {
  let devhostA;
  let devhostB;
  let browserA;
  let browserB;
  let pageA;
  let pageB;
  let a;
  let b;
  let aHttp;
  let bToken;
  const rooms = {};
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'halvorsine-attachments-'));

  before(async () => {
    [devhostA, devhostB] = await Promise.all([startDevHost({ testClass: false }), startDevHost({ testClass: false })]);
    [a, b] = await Promise.all([registerUser(), registerUser()]);
    aHttp = await matrixUser(a);
    const bHttp = await matrixUser(b);
    const bRaw = await rawUser(b);
    bToken = await accessToken(b);
    rooms.dock = await bHttp.createRoom('Dock files', [a.userId]);
    rooms.sealed = await bHttp.createRoom('Sealed dock', [a.userId]);
    await bRaw.state(rooms.sealed, 'm.room.encryption', '', { algorithm: 'm.megolm.v1.aes-sha2' });
    await aHttp.join(rooms.dock);
    await aHttp.join(rooms.sealed);
    // A records from Chromium's own test tone, with no permission prompt.
    browserA = await openBrowser({ extraArgs: ['--use-fake-ui-for-media-stream', '--use-fake-device-for-media-stream'] });
    browserB = await openBrowser({ extraArgs: ['--autoplay-policy=no-user-gesture-required'] });
    pageA = browserA.page;
    pageB = browserB.page;
    await signInOnDevHost(pageA, devhostA, a);
    await signInOnDevHost(pageB, devhostB, b);
  });

  after(async () => {
    await browserA?.close();
    await browserB?.close();
    await devhostA?.stop();
    await devhostB?.stop();
    fs.rmSync(scratch, { recursive: true, force: true });
  });

  test('a picture with a caption: the tray shows it uploaded, B sees the picture and the caption', async () => {
    await openRoom(pageA, 'Dock files');
    await openRoom(pageB, 'Dock files');
    await attach(pageA, { name: 'harbour.png', mimeType: 'image/png', buffer: png(1200, 900) });
    await uploadsDone(pageA, 1);
    const tile = tiles(pageA).first();
    assert.match(await tile.textContent(), /harbour\.png/);
    assert.ok(await tile.locator('img').isVisible(), 'the tile shows no preview');
    await screenshot(pageA, 'attachment-tray-en');
    await sendWithText(pageA, 'Harbour at dawn');

    const sent = await newestEvent(bToken, rooms.dock, a.userId, 'm.room.message', (event) => assert.equal(event.content.msgtype, 'm.image'));
    assert.equal(sent.content.body, 'Harbour at dawn');
    assert.equal(sent.content.filename, 'harbour.png');
    assert.equal(sent.content.info.w, 1200);
    assert.equal(sent.content.info.h, 900);
    assert.equal(sent.content.info.thumbnail_info.w, 800, 'the thumbnail is not 800 pixels wide');
    assert.match(sent.content.url, /^mxc:\/\//);
    const row = rowOf(pageB, sent.event_id);
    await until(async () => assert.match((await row.locator('[data-media-box] img').getAttribute('src')) ?? '', /^blob:/));
    assert.equal((await row.locator('.hv-media-caption').textContent()).trim(), 'Harbour at dawn');
  });

  test('a PDF reaches B, who downloads it byte for byte', async () => {
    const pdf = Buffer.concat([Buffer.from('%PDF-1.4\n'), crypto.randomBytes(40_000), Buffer.from('\n%%EOF\n')]);
    await attach(pageA, { name: 'manifest.pdf', mimeType: 'application/pdf', buffer: pdf });
    await uploadsDone(pageA, 1);
    assert.match(await tiles(pageA).first().textContent(), /pdf/i);
    await sendWithText(pageA, '');
    const sent = await newestEvent(bToken, rooms.dock, a.userId, 'm.room.message', (event) => assert.equal(event.content.msgtype, 'm.file'));
    assert.equal(sent.content.body, 'manifest.pdf');
    assert.equal(sent.content.info.size, pdf.length);
    const link = rowOf(pageB, sent.event_id).locator('.hv-file-download');
    await link.waitFor({ timeout: LIVE_TIMEOUT_MS });
    const [download] = await Promise.all([pageB.waitForEvent('download'), link.click()]);
    assert.equal(download.suggestedFilename(), 'manifest.pdf');
    assert.ok(pdf.equals(fs.readFileSync(await download.path())), 'the downloaded PDF differs from the one sent');
  });

  test('a video is sent with its frame size, length and a still, and plays for B', async () => {
    const video = await recordVideo(pageA);
    await attach(pageA, { name: 'ferry.webm', mimeType: 'video/webm', buffer: video });
    await uploadsDone(pageA, 1);
    await sendWithText(pageA, '');
    const sent = await newestEvent(bToken, rooms.dock, a.userId, 'm.room.message', (event) => assert.equal(event.content.msgtype, 'm.video'));
    assert.equal(sent.content.info.w, 320);
    assert.equal(sent.content.info.h, 240);
    assert.ok(sent.content.info.duration > 0, 'the video has no length');
    assert.equal(sent.content.info.thumbnail_info.mimetype, 'image/jpeg');
    const player = rowOf(pageB, sent.event_id).locator('video');
    await until(async () => assert.match((await player.getAttribute('src')) ?? '', /^blob:/));
  });

  test('in an encrypted room the picture reaches the server encrypted and shows for B', async () => {
    await openRoom(pageA, 'Sealed dock');
    await openRoom(pageB, 'Sealed dock');
    await attach(pageA, { name: 'harbour.png', mimeType: 'image/png', buffer: png(1200, 900) });
    await uploadsDone(pageA, 1);
    await sendWithText(pageA, 'Harbour at dawn, sealed');
    const sent = await newestEvent(bToken, rooms.sealed, a.userId, 'm.room.encrypted');
    assert.equal(sent.content.algorithm, 'm.megolm.v1.aes-sha2');
    const row = rowOf(pageB, sent.event_id);
    await until(async () => assert.match((await row.locator('[data-media-box] img').getAttribute('src')) ?? '', /^blob:/), 60_000);
    assert.equal((await row.locator('.hv-media-caption').textContent()).trim(), 'Harbour at dawn, sealed');
  });

  test('of three files added at once, the second is cancelled in the tray and never sent', async () => {
    await openRoom(pageA, 'Dock files');
    const big = crypto.randomBytes(24 * 1024 * 1024);
    await attach(pageA, [
      { name: 'first.txt', mimeType: 'text/plain', buffer: Buffer.from('first file') },
      { name: 'second.bin', mimeType: 'application/octet-stream', buffer: big },
      { name: 'third.txt', mimeType: 'text/plain', buffer: Buffer.from('third file') },
    ]);
    await until(async () => assert.equal(await tiles(pageA).count(), 3));
    await tiles(pageA).nth(1).getByRole('button', { name: 'Remove' }).click();
    await until(async () => assert.equal(await tiles(pageA).count(), 2));
    await uploadsDone(pageA, 2);
    await sendWithText(pageA, '');
    await newestEvent(bToken, rooms.dock, a.userId, 'm.room.message', (event) => assert.equal(event.content.body, 'third.txt'));
    const names = (await eventsBy(bToken, rooms.dock, a.userId, 'm.room.message')).slice(0, 2).map((event) => event.content.body);
    assert.deepEqual(names, ['third.txt', 'first.txt']);
    assert.equal(await pageA.getByTestId('upload-strip').count(), 0);
  });

  test('a file dropped on the conversation and a file pasted into the field join the tray', async () => {
    await openRoom(pageA, 'Dock files');
    // What a drag of a file from the desktop does to the page: the drop zone shows over the
    // conversation while the file is over it.
    await pageA.evaluate(() => {
      const transfer = new DataTransfer();
      transfer.items.add(new File(['dropped'], 'dropped.txt', { type: 'text/plain' }));
      const target = document.querySelector('.hv-timeline-scroller');
      for (const type of ['dragenter', 'dragover']) target.dispatchEvent(new DragEvent(type, { bubbles: true, cancelable: true, dataTransfer: transfer }));
    });
    await pageA.getByTestId('timeline-drop-zone').waitFor();
    await screenshot(pageA, 'timeline-drop-zone-en');
    await pageA.evaluate(() => {
      const transfer = new DataTransfer();
      transfer.items.add(new File(['dropped'], 'dropped.txt', { type: 'text/plain' }));
      document.querySelector('.hv-timeline-scroller').dispatchEvent(new DragEvent('drop', { bubbles: true, cancelable: true, dataTransfer: transfer }));
    });
    await until(async () => assert.equal(await tiles(pageA).count(), 1));
    await pageA.getByTestId('timeline-drop-zone').waitFor({ state: 'detached' });
    await input(pageA).click();
    await pageA.evaluate(() => {
      const transfer = new DataTransfer();
      transfer.items.add(new File(['pasted'], 'pasted.txt', { type: 'text/plain' }));
      document.activeElement.dispatchEvent(new ClipboardEvent('paste', { bubbles: true, cancelable: true, clipboardData: transfer }));
    });
    await until(async () => assert.deepEqual(await tiles(pageA).locator('.hv-attachment-name').allTextContents(), ['dropped.txt', 'pasted.txt']));
    await uploadsDone(pageA, 2);
    for (const name of ['dropped.txt', 'pasted.txt']) {
      await tiles(pageA).filter({ hasText: name }).getByRole('button', { name: 'Remove' }).click();
    }
    await until(async () => assert.equal(await tiles(pageA).count(), 0));
  });

  test('a file over the server limit is refused before any upload, with the limit in the text', async () => {
    const file = path.join(scratch, 'cargo-hold.bin');
    // A sparse file just over Synapse's 50 MiB limit: nothing of it is read before sending.
    fs.writeFileSync(file, '');
    fs.truncateSync(file, 50 * 1024 * 1024 + 1);
    await attach(pageA, file);
    const tile = tiles(pageA).first();
    await until(async () => assert.equal(await tile.getAttribute('data-status'), 'oversized'));
    assert.match(await tile.textContent(), /Exceeds server limit \(max 50\.0 MB\)/);
    assert.equal(await tile.locator('progress').count(), 0, 'an oversized file started uploading');
    assert.ok(await pageA.getByTestId('composer-send').isDisabled());
    await input(pageA).click();
    await pageA.keyboard.type('Too heavy');
    await pageA.keyboard.press('Enter');
    await pageA.getByText('Remove files over the 50.0 MB upload limit to send').waitFor({ timeout: LIVE_TIMEOUT_MS });
    await screenshot(pageA, 'attachment-oversized-en');
    await tile.getByRole('button', { name: 'Remove' }).click();
    await tile.waitFor({ state: 'detached' });
    await input(pageA).click();
    await pageA.keyboard.press('Enter');
    await newestEvent(bToken, rooms.dock, a.userId, 'm.room.message', (event) => assert.equal(event.content.body, 'Too heavy'));
  });

  test('a poll is created, voted on by both, and ended; screenshots in English and German', async () => {
    await openRoom(pageB, 'Dock files');
    await chooseMoreOption(pageA, 'Create poll');
    const dialog = pageA.getByRole('dialog');
    await dialog.getByLabel('Question').fill('Where do we moor tonight?');
    await dialog.getByPlaceholder('Option 1').fill('North pier');
    await dialog.getByPlaceholder('Option 2').fill('   ');
    const send = dialog.getByRole('button', { name: 'Create poll' });
    assert.ok(await send.isDisabled(), 'a poll with one answer can be sent');
    await dialog.getByRole('button', { name: 'Add option' }).click();
    await dialog.getByPlaceholder('Option 3').fill('South basin');
    await dialog.getByRole('radio', { name: /Closed poll/ }).check();
    await screenshot(pageA, 'poll-creator-en');
    await send.click();
    await dialog.waitFor({ state: 'detached' });

    const poll = await newestEvent(bToken, rooms.dock, a.userId, 'org.matrix.msc3381.poll.start');
    const start = poll.content['org.matrix.msc3381.poll.start'];
    assert.deepEqual(start.answers.map((answer) => answer['org.matrix.msc1767.text']), ['North pier', 'South basin']);
    assert.equal(start.kind, 'org.matrix.msc3381.poll.undisclosed');

    const viewA = rowOf(pageA, poll.event_id).getByTestId('poll');
    const viewB = rowOf(pageB, poll.event_id).getByTestId('poll');
    await viewB.waitFor({ timeout: LIVE_TIMEOUT_MS });
    await viewA.getByRole('radio', { name: /North pier/ }).click();
    await viewB.getByRole('radio', { name: /South basin/ }).click();
    for (const view of [viewA, viewB]) {
      await until(async () => assert.equal(await view.getByTestId('poll-footer').textContent(), '2 votes | Results hidden until poll ends'));
    }
    assert.equal(await viewA.getByRole('radio', { name: /North pier/ }).getAttribute('aria-checked'), 'true');
    await screenshot(pageA, 'poll-open-en');

    await rowOf(pageA, poll.event_id).click({ button: 'right' });
    await pageA.getByRole('menuitem', { name: 'End poll' }).click();
    await pageA.getByRole('dialog').getByRole('button', { name: 'End poll' }).click();
    for (const view of [viewA, viewB]) {
      await until(async () => assert.equal(await view.getByTestId('poll-footer').textContent(), '2 votes | Ended'));
    }
    assert.match(await viewB.textContent(), /1 vote \| 50%/);
    await screenshot(pageB, 'poll-ended-en');

    await useLanguage(pageA, a, 'de');
    await openRoom(pageA, 'Dock files');
    await until(async () => assert.equal(await rowOf(pageA, poll.event_id).getByTestId('poll-footer').textContent(), '2 Stimmen | Beendet'));
    await screenshot(pageA, 'poll-ended-de');
    await chooseMoreOption(pageA, 'Umfrage erstellen');
    await pageA.getByRole('dialog').getByPlaceholder('Antwort 1').fill('Nordmole');
    await screenshot(pageA, 'poll-creator-de');
    await pageA.keyboard.press('Escape');
    await attach(pageA, { name: 'hafen.png', mimeType: 'image/png', buffer: png(320, 200) });
    await uploadsDone(pageA, 1);
    await screenshot(pageA, 'attachment-tray-de');
    await tiles(pageA).first().getByRole('button', { name: 'Entfernen' }).click();
    await useLanguage(pageA, a, 'en');
  });

  test('a place is shared from the browser position with a note', async () => {
    await browserA.context.grantPermissions(['geolocation'], { origin: devhostA.origin });
    await browserA.context.setGeolocation({ latitude: 59.9075, longitude: 10.7368 });
    await openRoom(pageA, 'Dock files');
    await chooseMoreOption(pageA, 'Share location');
    const dialog = pageA.getByRole('dialog');
    await until(async () => assert.equal(await dialog.getByLabel('Latitude').inputValue(), '59.9075'));
    await dialog.getByLabel('Latitude').fill('91');
    assert.ok(await dialog.getByRole('button', { name: 'Send location' }).isDisabled());
    await dialog.getByRole('button', { name: 'Use my current location' }).click();
    await until(async () => assert.equal(await dialog.getByLabel('Latitude').inputValue(), '59.9075'));
    await dialog.getByLabel('Description (optional)').fill('Ferry terminal');
    await screenshot(pageA, 'location-share-en');
    await dialog.getByRole('button', { name: 'Send location' }).click();
    await dialog.waitFor({ state: 'detached' });
    const sent = await newestEvent(bToken, rooms.dock, a.userId, 'm.room.message', (event) => assert.equal(event.content.msgtype, 'm.location'));
    assert.equal(sent.content.geo_uri, 'geo:59.9075,10.7368');
    assert.equal(sent.content.body, 'Ferry terminal');
    await until(async () => assert.match(await rowOf(pageB, sent.event_id).textContent(), /Ferry terminal/));
  });

  test('a voice message is recorded, paused, finished, sent, and plays for A from its own copy and for B', async () => {
    await openRoom(pageA, 'Dock files');
    await openRoom(pageB, 'Dock files');
    await chooseMoreOption(pageA, 'Voice message');
    const recorder = pageA.getByTestId('voice-recorder');
    await until(async () => assert.equal(await recorder.getAttribute('data-status'), 'recording'));
    assert.ok(await pageA.getByTestId('composer-send').isHidden(), 'the composer buttons stay beside the recorder');
    await until(async () => assert.match(await recorder.getByRole('timer').textContent(), /^00:0[2-9]$/));
    await screenshot(pageA, 'voice-recorder-en');
    await recorder.getByRole('button', { name: 'Pause recording' }).click();
    await until(async () => assert.equal(await recorder.getAttribute('data-status'), 'paused'));
    await recorder.getByRole('button', { name: 'Resume recording' }).click();
    await recorder.getByRole('button', { name: 'Finish recording' }).click();
    await until(async () => assert.equal(await recorder.getAttribute('data-status'), 'stopped'));
    await screenshot(pageA, 'voice-recorder-stopped-en');
    await recorder.getByRole('button', { name: 'Send voice message' }).click();
    await recorder.waitFor({ state: 'detached', timeout: LIVE_TIMEOUT_MS });

    const sent = await newestEvent(bToken, rooms.dock, a.userId, 'm.room.message', (event) => assert.equal(event.content.msgtype, 'm.audio'));
    assert.equal(sent.content.info.mimetype, 'audio/ogg');
    assert.ok(sent.content.info.duration >= 1_500, `the voice message lasts ${sent.content.info.duration} ms`);
    assert.ok('org.matrix.msc3245.voice' in sent.content, 'the message is not marked as a voice message');
    const waveform = sent.content['org.matrix.msc1767.audio']?.waveform ?? [];
    assert.ok(waveform.length >= 8 && waveform.length <= 120, `a waveform of ${waveform.length} bars`);
    assert.ok(waveform.some((value) => value > 0), 'the waveform is silent');

    for (const page of [pageA, pageB]) {
      const player = rowOf(page, sent.event_id).getByTestId('voice-player');
      await player.getByRole('button', { name: 'Play' }).waitFor({ timeout: LIVE_TIMEOUT_MS });
      await until(async () => assert.ok(await player.getByRole('button', { name: 'Play' }).isEnabled()));
      await player.getByRole('button', { name: 'Play' }).click();
      await until(async () => assert.equal(await player.getAttribute('data-playing'), ''));
      await screenshot(page, page === pageA ? 'voice-player-own-en' : 'voice-player-en');
      await player.getByRole('button', { name: 'Pause' }).click();
    }

    await useLanguage(pageA, a, 'de');
    await openRoom(pageA, 'Dock files');
    await chooseMoreOption(pageA, 'Sprachnachricht');
    await until(async () => assert.equal(await recorder.getAttribute('data-status'), 'recording'));
    await until(async () => assert.match(await recorder.getByRole('timer').textContent(), /^00:0[1-9]$/));
    await screenshot(pageA, 'voice-recorder-de');
    await recorder.getByRole('button', { name: 'Aufnahme verwerfen' }).click();
    await recorder.waitFor({ state: 'detached' });
    await useLanguage(pageA, a, 'en');
  });
});
