// Calls between two people, each in a browser of their own with a fake camera and microphone,
// through a real media server on loopback: A calls B in their direct chat, B is rung and
// accepts, each receives the other's sound and picture, mute and camera off reach the other,
// and hanging up empties the call membership in the room's state.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import { countRemoteFrames, framesGrow, MEMBER_TYPE, receivedLoudness, remoteTile, startTwoCallers } from './call_pages.mjs';
import { screenshot } from './devhost.mjs';
import { request } from './matrix_user.mjs';
import { until } from './until.mjs';

const segment = encodeURIComponent;

let callers, devhosts, a, b, tokenA, tokenB, roomId, pageA, pageB;

/** The room's call memberships that still hold a device. */
async function liveMemberships() {
  const state = await request(tokenA, 'GET', `/rooms/${segment(roomId)}/state`);
  return state.filter((event) => event.type === MEMBER_TYPE && Object.keys(event.content ?? {}).length > 0);
}

before(async () => {
  callers = await startTwoCallers();
  ({ a, b, tokenA, tokenB, roomId, pageA, pageB, devhosts } = callers);
});

after(async () => {
  await callers?.stop();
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
