// Watching a video together in a voice room's call, on the real media server: A starts a video,
// B joins the call late and catches up with A's player, and a pause and a seek B makes in its
// player reach A. The player script is a stand-in served on loopback, never YouTube's.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import { MEDIA_FLAGS, MEMBER_TYPE, startCallServers } from './call_servers.mjs';
import { openBrowser, screenshot, startDevHost } from './devhost.mjs';
import { registerUser } from './homeserver.mjs';
import { accessToken, request } from './matrix_user.mjs';
import { signInOnDevHost } from './sign_in.mjs';
import { until } from './until.mjs';
import { startYouTubeStub } from './youtube_stub.mjs';

const VIDEO = 'dQw4w9WgXcQ';
const PLAYING = 1;
const PAUSED = 2;
// In step: the players' in-sync tolerance, measured across two browsers.
const TOLERANCE_S = 0.3;
const segment = encodeURIComponent;

let servers, stub, a, b, tokenA, tokenB, roomId, pageA, pageB;
const devhosts = [];
const browsers = [];

/** The stand-in player inside the page's player frame. */
async function stubFrame(page) {
  return until(async () => {
    const frame = page.frames().find((candidate) => candidate.url().includes('/youtube-player.html'));
    assert.ok(frame, 'no player frame');
    assert.equal(await frame.evaluate(() => typeof window.stubPlayer), 'object');
    return frame;
  });
}

/** The player's time and state, with the wall-clock moment it was read and how long reading took. */
async function readPlayer(frame) {
  const asked = Date.now();
  const { time, state } = await frame.evaluate(() => ({ time: window.stubPlayer.time(), state: window.stubPlayer.state() }));
  const answered = Date.now();
  return { time, state, at: (asked + answered) / 2, uncertainty: (answered - asked) / 2000 };
}

async function joinVoiceRoom(page, devhost, label) {
  await page.goto(new URL(`/r/${segment(roomId)}`, devhost.url).href);
  await page.getByTestId('voice-stage').getByRole('button', { name: label }).click();
  await page.getByTestId('call-control-bar').waitFor();
}

before(async () => {
  [servers, stub] = await Promise.all([startCallServers(), startYouTubeStub()]);
  devhosts.push(
    ...(await Promise.all([
      startDevHost({ testClass: false, callDiscovery: servers.tokenService }),
      startDevHost({ testClass: false, callDiscovery: servers.tokenService }),
    ])),
  );
  [a, b] = await Promise.all([registerUser(), registerUser()]);
  [tokenA, tokenB] = await Promise.all([accessToken(a), accessToken(b)]);
  ({ room_id: roomId } = await request(tokenA, 'POST', '/createRoom', {
    name: 'Cinema',
    preset: 'private_chat',
    invite: [b.userId],
    creation_content: { type: 'org.matrix.msc3417.call' },
    power_level_content_override: { events: { [MEMBER_TYPE]: 0 } },
  }));
  await request(tokenB, 'POST', `/join/${segment(roomId)}`, {});
  browsers.push(...(await Promise.all([openBrowser({ extraArgs: MEDIA_FLAGS }), openBrowser({ extraArgs: MEDIA_FLAGS })])));
  [pageA, pageB] = browsers.map((browser) => browser.page);
  await signInOnDevHost(pageA, devhosts[0], a);
  await signInOnDevHost(pageB, devhosts[1], b);
  // A reads the page in English, B in German; both players load the loopback stand-in.
  await pageA.evaluate((url) => localStorage.setItem('hv_youtube_player_script', url), stub.url);
  await pageB.evaluate((url) => {
    localStorage.setItem('hv_youtube_player_script', url);
    localStorage.setItem('hv_language', 'de');
  }, stub.url);
  await pageB.reload();
  await pageB.locator(`.hv-user-panel[data-user-id="${b.userId}"]`).waitFor({ timeout: 60_000 });
});

after(async () => {
  for (const browser of browsers) await browser.close().catch(() => {});
  for (const devhost of devhosts) await devhost.stop().catch(() => {});
  await servers?.stop();
  await stub?.stop();
});

test('A starts a video from the start dialog; the player runs sandboxed, away from the application', async () => {
  await joinVoiceRoom(pageA, devhosts[0], 'Join voice room');
  await pageA.getByTestId('call-more').click();
  const item = pageA.getByRole('menuitem', { name: /Watch YouTube video/ });
  await item.waitFor();
  await screenshot(pageA, 'watch-menu-en');
  await item.click();
  const dialog = pageA.getByTestId('watch-start-dialog');
  const start = dialog.getByRole('button', { name: 'Start' });
  assert.equal(await start.isDisabled(), true);
  const field = dialog.getByLabel('YouTube link');
  await field.fill('https://example.com/watch?v=dQw4w9WgXcQ');
  await field.press('Enter');
  await dialog.getByText("That doesn't look like a YouTube video link.").waitFor();
  await screenshot(pageA, 'watch-start-dialog-en');
  await field.fill(`https://youtu.be/${VIDEO}`);
  await field.press('Enter');
  await dialog.waitFor({ state: 'detached' });
  const frame = await stubFrame(pageA);
  await until(async () => assert.equal((await readPlayer(frame)).state, PLAYING));
  // The player page has an origin of its own: no way into the application's window or storage.
  const reach = await frame.evaluate(() => {
    const attempt = (read) => {
      try {
        read();
        return 'reached';
      } catch {
        return 'blocked';
      }
    };
    return { origin: self.origin, parent: attempt(() => window.parent.document.title), storage: attempt(() => localStorage.length) };
  });
  assert.deepEqual(reach, { origin: 'null', parent: 'blocked', storage: 'blocked' });
});

test('B joins late, opens the video and catches up with A', async () => {
  const frameA = await stubFrame(pageA);
  // Well under way before B comes.
  await until(async () => assert.ok((await readPlayer(frameA)).time > 4, 'the video has not run 4 s yet'));
  await joinVoiceRoom(pageB, devhosts[1], 'Sprachraum betreten');
  const invitation = pageB.getByTestId('watch-invitation');
  await invitation.waitFor({ timeout: 30_000 });
  await screenshot(pageB, 'watch-invitation-de');
  await invitation.getByRole('button', { name: 'Gemeinsam ansehen' }).click();
  const consent = pageB.getByTestId('watch-consent');
  await consent.waitFor();
  await screenshot(pageB, 'watch-consent-de');
  await consent.getByRole('button', { name: 'Gemeinsam ansehen' }).click();

  const frameB = await stubFrame(pageB);
  let drift;
  await until(async () => {
    const [readA, readB] = [await readPlayer(frameA), await readPlayer(frameB)];
    assert.equal(readB.state, PLAYING);
    drift = readB.time - (readA.time + (readB.at - readA.at) / 1000);
    assert.ok(Math.abs(drift) <= TOLERANCE_S + readA.uncertainty + readB.uncertainty, `B is ${drift.toFixed(2)} s off A`);
  }, 45_000);
  console.log(`late joiner's drift once in step: ${drift.toFixed(3)} s`);

  for (const [page, name] of [
    [pageA, 'watch-view-en'],
    [pageB, 'watch-view-de'],
  ]) {
    await page.bringToFront();
    await page.getByTestId('watch-player').hover();
    await screenshot(page, name);
  }
});

test('a pause and a seek that B makes in its player reach A', async () => {
  const [frameA, frameB] = [await stubFrame(pageA), await stubFrame(pageB)];
  await frameB.evaluate(() => window.stubPlayer.pause());
  await until(async () => assert.equal((await readPlayer(frameA)).state, PAUSED));
  await frameB.evaluate(() => window.stubPlayer.seek(120));
  await until(async () => assert.ok(Math.abs((await readPlayer(frameA)).time - 120) <= TOLERANCE_S, 'A has not followed the seek'));
  assert.equal((await readPlayer(frameA)).state, PAUSED);
});

test('stopping the video for everyone takes it off both stages', async () => {
  await pageA.getByTestId('watch-player').hover();
  await pageA.getByTestId('watch-stop').click();
  for (const page of [pageA, pageB]) await until(async () => assert.equal(await page.getByTestId('watch-tile').count(), 0));
  // B sees the start dialog in German too.
  await pageB.getByTestId('call-more').click();
  await pageB.getByRole('menuitem', { name: /YouTube-Video ansehen/ }).click();
  await pageB.getByTestId('watch-start-dialog').waitFor();
  await screenshot(pageB, 'watch-start-dialog-de');
  await pageB.keyboard.press('Escape');
  for (const page of [pageB, pageA]) await page.getByTestId('call-hangup').click();
});
