// What the call journeys share: two people signed in to browsers of their own with fake devices,
// the media server and token service, the direct chat the calls run in, and the counting of the
// frames a page draws for the other participants.
import assert from 'node:assert/strict';

import { MEDIA_FLAGS, startCallServers } from './call_servers.mjs';
import { openBrowser, startDevHost } from './devhost.mjs';
import { registerUser } from './homeserver.mjs';
import { accessToken, request } from './matrix_user.mjs';
import { signInOnDevHost } from './sign_in.mjs';
import { until } from './until.mjs';

export { MEDIA_FLAGS, MEMBER_TYPE } from './call_servers.mjs';

const segment = encodeURIComponent;

/** A direct chat that both sides list as one (m.direct), made by A with B joined; encrypted
 * from its start when asked. */
export async function directChat(userA, userB, tokenOfA, tokenOfB, { encrypted = false } = {}) {
  const { room_id: id } = await request(tokenOfA, 'POST', '/createRoom', {
    preset: 'trusted_private_chat',
    is_direct: true,
    invite: [userB.userId],
    ...(encrypted
      ? { initial_state: [{ type: 'm.room.encryption', state_key: '', content: { algorithm: 'm.megolm.v1.aes-sha2' } }] }
      : {}),
  });
  await request(tokenOfB, 'POST', `/join/${segment(id)}`, {});
  await request(tokenOfA, 'PUT', `/user/${segment(userA.userId)}/account_data/m.direct`, { [userB.userId]: [id] });
  await request(tokenOfB, 'PUT', `/user/${segment(userB.userId)}/account_data/m.direct`, { [userA.userId]: [id] });
  return id;
}

/** Runs in the page: counts the frames drawn by every remote participant's video (or by the
 * videos `selector` names) in `window[counter]`, and notes when the first one came. */
export function countRemoteFrames({
  selector = '[data-testid="call-tile"][data-local="no"] video',
  counter = 'remoteFrames',
} = {}) {
  window[counter] ??= { count: 0, first: null };
  const frames = window[counter];
  const watch = (video) => {
    // Each counter counts a video once; another counter may count it too.
    if (video.dataset[counter]) return;
    video.dataset[counter] = 'yes';
    const onFrame = () => {
      frames.count++;
      frames.first ??= performance.now();
      video.requestVideoFrameCallback(onFrame);
    };
    video.requestVideoFrameCallback(onFrame);
  };
  const scan = () => document.querySelectorAll(selector).forEach(watch);
  scan();
  new MutationObserver(scan).observe(document.body, { childList: true, subtree: true });
}

/** The participant on the stage: a tile, or in the docked row a bubble when without camera. */
export const remoteTile = (page, userId) =>
  page.locator(
    `[data-testid="call-tile"][data-user="${userId}"][data-screen="no"], [data-testid="call-bubble"][data-user="${userId}"]`,
  );

/** Waits until the page has drawn more than ten further frames on the counter. */
export async function framesGrow(page, counter = 'remoteFrames') {
  const count = () => page.evaluate((name) => window[name].count, counter);
  const start = await count();
  await until(async () => assert.ok((await count()) > start + 10, 'no new frames'));
}

/** Runs in the page: the loudest sample of the call's received sound over a short window. */
export async function receivedLoudness() {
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

/** Starts the call servers and two dev hosts; signs A and B in, each in a browser of their own
 * (with `flags` besides the media flags), A reading the page in German and B in English, so that
 * each screen is seen in both languages; makes their direct chat. Answers the users, their
 * tokens, the room, the pages, the dev hosts, the servers, and `stop`. */
export async function startTwoCallers({ encrypted = false, flags = [] } = {}) {
  const servers = await startCallServers();
  const devhosts = [];
  const browsers = [];
  const stop = async () => {
    for (const browser of browsers) await browser.close().catch(() => {});
    for (const devhost of devhosts) await devhost.stop().catch(() => {});
    await servers.stop();
  };
  try {
    devhosts.push(
      ...(await Promise.all([
        startDevHost({ testClass: false, callDiscovery: servers.tokenService }),
        startDevHost({ testClass: false, callDiscovery: servers.tokenService }),
      ])),
    );
    const [a, b] = await Promise.all([registerUser(), registerUser()]);
    const tokenB = await accessToken(b);
    const tokenA = await accessToken(a);
    const roomId = await directChat(a, b, tokenA, tokenB, { encrypted });
    const extraArgs = [...MEDIA_FLAGS, ...flags];
    browsers.push(...(await Promise.all([openBrowser({ extraArgs }), openBrowser({ extraArgs })])));
    const [pageA, pageB] = browsers.map((browser) => browser.page);
    await signInOnDevHost(pageA, devhosts[0], a);
    await signInOnDevHost(pageB, devhosts[1], b);
    await pageA.evaluate(() => localStorage.setItem('hv_language', 'de'));
    await pageA.reload();
    await pageA.locator(`.hv-user-panel[data-user-id="${a.userId}"]`).waitFor({ timeout: 60_000 });
    return { a, b, tokenA, tokenB, roomId, pageA, pageB, devhosts, servers, stop };
  } catch (failure) {
    await stop();
    throw failure;
  }
}
