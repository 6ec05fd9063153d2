// Calls between two people, each in a browser of their own with a fake camera and microphone,
// through a real media server on loopback: A calls B in their direct chat, B is rung and
// accepts, each receives the other's sound and picture, mute and camera off reach the other,
// and hanging up empties the call membership in the room's state.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import { MEDIA_FLAGS, MEMBER_TYPE, startCallServers } from './call_servers.mjs';
import { openBrowser, screenshot, startDevHost } from './devhost.mjs';
import { registerUser } from './homeserver.mjs';
import { accessToken, request } from './matrix_user.mjs';
import { signInOnDevHost } from './sign_in.mjs';
import { until } from './until.mjs';

const segment = encodeURIComponent;

let servers;
const devhosts = [];
const browsers = [];
let a, b, tokenA, tokenB, roomId, pageA, pageB;

/** A direct chat that both sides list as one (m.direct), made by A with B joined. */
async function directChat(userA, userB, tokenOfA, tokenOfB) {
  const { room_id: id } = await request(tokenOfA, 'POST', '/createRoom', {
    preset: 'trusted_private_chat',
    is_direct: true,
    invite: [userB.userId],
  });
  await request(tokenOfB, 'POST', `/join/${segment(id)}`, {});
  await request(tokenOfA, 'PUT', `/user/${segment(userA.userId)}/account_data/m.direct`, { [userB.userId]: [id] });
  await request(tokenOfB, 'PUT', `/user/${segment(userB.userId)}/account_data/m.direct`, { [userA.userId]: [id] });
  return id;
}

/** Runs in the page: counts the frames drawn by every remote participant's video, and notes
 * when the first one came. */
function countRemoteFrames() {
  window.remoteFrames ??= { count: 0, first: null };
  const watch = (video) => {
    if (video.dataset.counted) return;
    video.dataset.counted = 'yes';
    const onFrame = () => {
      window.remoteFrames.count++;
      window.remoteFrames.first ??= performance.now();
      video.requestVideoFrameCallback(onFrame);
    };
    video.requestVideoFrameCallback(onFrame);
  };
  const scan = () => document.querySelectorAll('[data-testid="call-tile"][data-local="no"] video').forEach(watch);
  scan();
  new MutationObserver(scan).observe(document.body, { childList: true, subtree: true });
}

/** Runs in the page: the loudest sample of the call's received sound over a short window. */
async function receivedLoudness() {
  const element = document.querySelector('[data-call-audio] audio');
  if (!element?.srcObject) return 0;
  window.callAudioContext ??= new AudioContext();
  const context = window.callAudioContext;
  await context.resume();
  const analyser = context.createAnalyser();
  context.createMediaStreamSource(element.srcObject).connect(analyser);
  const samples = new Float32Array(analyser.fftSize);
  let loudest = 0;
  for (let i = 0; i < 30; i++) {
    await new Promise((resolve) => setTimeout(resolve, 50));
    analyser.getFloatTimeDomainData(samples);
    for (const sample of samples) loudest = Math.max(loudest, Math.abs(sample));
  }
  return loudest;
}

/** The room's call memberships that still hold a device. */
async function liveMemberships() {
  const state = await request(tokenA, 'GET', `/rooms/${segment(roomId)}/state`);
  return state.filter((event) => event.type === MEMBER_TYPE && Object.keys(event.content ?? {}).length > 0);
}

/** The participant on the stage: a tile, or in the docked row a bubble when without camera. */
const remoteTile = (page, userId) =>
  page.locator(
    `[data-testid="call-tile"][data-user="${userId}"][data-screen="no"], [data-testid="call-bubble"][data-user="${userId}"]`,
  );

async function framesGrow(page) {
  const start = await page.evaluate(() => window.remoteFrames.count);
  await until(async () => assert.ok((await page.evaluate(() => window.remoteFrames.count)) > start + 10, 'no new frames'));
}

before(async () => {
  servers = await startCallServers();
  devhosts.push(
    ...(await Promise.all([
      startDevHost({ testClass: false, callDiscovery: servers.tokenService }),
      startDevHost({ testClass: false, callDiscovery: servers.tokenService }),
    ])),
  );
  [a, b] = await Promise.all([registerUser(), registerUser()]);
  tokenB = await accessToken(b);
  tokenA = await accessToken(a);
  roomId = await directChat(a, b, tokenA, tokenB);
  browsers.push(...(await Promise.all([openBrowser({ extraArgs: MEDIA_FLAGS }), openBrowser({ extraArgs: MEDIA_FLAGS })])));
  [pageA, pageB] = browsers.map((browser) => browser.page);
  await signInOnDevHost(pageA, devhosts[0], a);
  await signInOnDevHost(pageB, devhosts[1], b);
  // A reads the page in German, B in English: each screen is seen in both languages.
  await pageA.evaluate(() => localStorage.setItem('hv_language', 'de'));
  await pageA.reload();
  await pageA.locator(`.hv-user-panel[data-user-id="${a.userId}"]`).waitFor({ timeout: 60_000 });
});

after(async () => {
  for (const browser of browsers) await browser.close().catch(() => {});
  for (const devhost of devhosts) await devhost.stop().catch(() => {});
  await servers?.stop();
});

test('A calls B in their direct chat; B is rung, accepts, and both see and hear each other', async () => {
  await pageA.goto(new URL(`/dm/${segment(roomId)}`, devhosts[0].url).href);
  await pageB.goto(new URL(`/dm/${segment(roomId)}`, devhosts[1].url).href);
  const callButton = pageA.getByTestId('call-button');
  await until(async () => assert.equal(await callButton.isEnabled(), true));
  await pageB.evaluate(countRemoteFrames);
  await pageA.evaluate(countRemoteFrames);

  await callButton.click();
  await pageA.getByTestId('call-ringing').waitFor();
  await pageA.getByTestId('call-camera').click();
  await until(async () => assert.equal(await pageA.locator('[data-testid="call-tile"][data-local="yes"]').count(), 0));

  const overlay = pageB.getByTestId('incoming-call');
  await overlay.waitFor({ timeout: 45_000 });
  await screenshot(pageB, 'call-incoming-en');
  const joinClick = await pageB.evaluate(() => performance.now());
  await overlay.getByRole('button', { name: 'Accept' }).click();

  // B draws A's camera; the time from the click to the first frame is the figure reported.
  await until(async () => assert.ok((await pageB.evaluate(() => window.remoteFrames.first)) !== null, 'no frame'), 60_000);
  const firstFrame = await pageB.evaluate(() => window.remoteFrames.first);
  console.log(`join click to first remote frame drawn: ${Math.round(firstFrame - joinClick)} ms`);
  await framesGrow(pageB);

  await pageB.getByTestId('call-camera').click();
  await until(async () => assert.equal(await remoteTile(pageA, b.userId).getAttribute('data-video'), 'on'));
  await framesGrow(pageA);

  // Sound both ways: the fake microphone's tone arrives in the other's player.
  for (const page of [pageA, pageB]) {
    await until(async () => assert.ok((await page.evaluate(receivedLoudness)) > 0.01, 'silence'), 30_000);
  }
});

test('mute and camera off reach the other side', async () => {
  assert.equal(await remoteTile(pageB, a.userId).getAttribute('data-muted'), 'no');
  await pageA.getByTestId('call-mute').click();
  await until(async () => assert.equal(await remoteTile(pageB, a.userId).getAttribute('data-muted'), 'yes'));
  await pageA.getByTestId('call-mute').click();
  await until(async () => assert.equal(await remoteTile(pageB, a.userId).getAttribute('data-muted'), 'no'));

  await pageA.getByTestId('call-camera').click();
  await until(async () => assert.equal(await remoteTile(pageB, a.userId).getAttribute('data-video'), 'off'));
  await pageA.getByTestId('call-camera').click();
  await until(async () => assert.equal(await remoteTile(pageB, a.userId).getAttribute('data-video'), 'on'));
});

test('the stage, the control bar and the device menus in English and German', async () => {
  for (const [page, language, fullscreen] of [
    [pageB, 'en', 'Fullscreen'],
    [pageA, 'de', 'Vollbild'],
  ]) {
    await page.bringToFront();
    await page.getByTestId('call-control-bar').waitFor();
    await screenshot(page, `call-docked-${language}`);
    await page.getByTestId('call-more').click();
    await page.getByRole('menuitem', { name: fullscreen, exact: true }).click();
    const layout = page.getByTestId('call-layout');
    await layout.waitFor();
    // The layout button switches between the grid and the spotlight.
    if (await page.getByTestId('call-spotlight').count()) await layout.click();
    await page.getByTestId('call-grid').waitFor();
    await screenshot(page, `call-grid-${language}`);
    await layout.click();
    await page.getByTestId('call-spotlight').waitFor();
    await screenshot(page, `call-spotlight-${language}`);
    await layout.click();
    await page.getByTestId('call-audio-devices').click();
    await page.locator('.hv-call-device-menu').waitFor();
    await page.locator('.hv-call-device-row-head').first().click();
    await page.locator('.hv-call-device-option').first().waitFor();
    await screenshot(page, `call-devices-${language}`);
    await page.keyboard.press('Escape');
    await page.locator('.hv-call-device-menu').waitFor({ state: 'detached' });
  }
});

test('hanging up ends the call on both sides and empties the membership in the room state', async () => {
  const hangUp = Date.now();
  await pageB.getByTestId('call-hangup').click();
  await pageB.getByTestId('call-control-bar').waitFor({ state: 'detached' });
  // A is alone again: B's tile leaves A's stage.
  await until(async () => assert.equal(await remoteTile(pageA, b.userId).count(), 0));
  console.log(`B's hang-up to A's stage updated: ${Date.now() - hangUp} ms (polled every 100 ms)`);
  await pageA.getByTestId('call-hangup').click();
  await pageA.getByTestId('call-bar').waitFor({ state: 'detached' });
  await until(async () => assert.deepEqual(await liveMemberships(), []));
});

test('B calls back, A declines, and B is told', async () => {
  await pageB.getByTestId('call-button').click();
  await pageB.getByTestId('call-control-bar').waitFor();
  const overlay = pageA.getByTestId('incoming-call');
  await overlay.waitFor({ timeout: 45_000 });
  await screenshot(pageA, 'call-incoming-de');
  await overlay.getByRole('button', { name: 'Ablehnen' }).click();
  await overlay.waitFor({ state: 'detached' });
  await pageB.getByText('declined the call').waitFor();
  await screenshot(pageB, 'call-declined-en');
  await pageB.getByTestId('call-hangup').click();
  await until(async () => assert.deepEqual(await liveMemberships(), []));
});

test('a voice room: A joins from its stage, B from "Active now" on the home page', async () => {
  const { room_id: voiceRoom } = await request(tokenA, 'POST', '/createRoom', {
    name: 'Boathouse voice',
    preset: 'private_chat',
    invite: [b.userId],
    creation_content: { type: 'org.matrix.msc3417.call' },
    // Every member may take part in the room's call.
    power_level_content_override: { events: { [MEMBER_TYPE]: 0 } },
  });
  await request(tokenB, 'POST', `/join/${segment(voiceRoom)}`, {});
  await pageA.goto(new URL(`/r/${segment(voiceRoom)}`, devhosts[0].url).href);
  await pageA.getByTestId('voice-stage').getByRole('button', { name: 'Sprachraum betreten' }).click();
  await pageA.getByTestId('call-control-bar').waitFor();

  await pageB.goto(new URL('/', devhosts[1].url).href);
  const card = pageB.getByTestId('active-now').locator('.hv-active-now-card', { hasText: 'Boathouse voice' });
  await card.waitFor();
  await screenshot(pageB, 'call-active-now-en');
  await card.getByRole('button', { name: 'Join' }).click();
  await pageB.getByTestId('call-control-bar').waitFor();
  await until(async () => assert.equal(await remoteTile(pageB, a.userId).count(), 1));
  await until(async () => assert.equal(await remoteTile(pageA, b.userId).count(), 1));
  await screenshot(pageB, 'call-voice-room-en');

  for (const page of [pageB, pageA]) await page.getByTestId('call-hangup').click();
  await until(async () => {
    const state = await request(tokenA, 'GET', `/rooms/${segment(voiceRoom)}/state`);
    assert.deepEqual(
      state.filter((event) => event.type === MEMBER_TYPE && Object.keys(event.content ?? {}).length > 0),
      [],
    );
  });
});
