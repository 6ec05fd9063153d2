// Two people in a direct chat, each in a browser of their own with a fake camera and
// microphone, signed in on dev hosts of their own that find the call servers on loopback: the
// start of the call journeys.
import { startCallServers } from './call_servers.mjs';
import { openBrowser, startDevHost } from './devhost.mjs';
import { registerUser } from './homeserver.mjs';
import { accessToken, request } from './matrix_user.mjs';
import { signInOnDevHost } from './sign_in.mjs';

export const MEDIA_FLAGS = [
  '--use-fake-device-for-media-stream',
  '--use-fake-ui-for-media-stream',
  '--allow-loopback-in-peer-connection',
  '--disable-features=WebRtcHideLocalIpsWithMdns',
  '--autoplay-policy=no-user-gesture-required',
];
const segment = encodeURIComponent;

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

/** Starts the call servers, two dev hosts and two browsers, and signs A and B in; A reads the
 * page in German, B in English, so that each screen is seen in both languages. Answers
 * { a, b, tokenA, tokenB, roomId, devhosts, pageA, pageB, stop }; `stop` ends what was started,
 * also after a start that failed half-way (it is kept in `started.stop` as soon as there is
 * anything to end). */
export async function startCallPair(started = {}) {
  const browsers = [];
  const devhosts = [];
  let servers;
  started.stop = async () => {
    for (const browser of browsers) await browser.close().catch(() => {});
    for (const devhost of devhosts) await devhost.stop().catch(() => {});
    await servers?.stop();
  };
  servers = await startCallServers();
  devhosts.push(
    ...(await Promise.all([
      startDevHost({ testClass: false, callDiscovery: servers.tokenService }),
      startDevHost({ testClass: false, callDiscovery: servers.tokenService }),
    ])),
  );
  const [a, b] = await Promise.all([registerUser(), registerUser()]);
  const tokenB = await accessToken(b);
  const tokenA = await accessToken(a);
  const roomId = await directChat(a, b, tokenA, tokenB);
  browsers.push(...(await Promise.all([openBrowser({ extraArgs: MEDIA_FLAGS }), openBrowser({ extraArgs: MEDIA_FLAGS })])));
  const [pageA, pageB] = browsers.map((browser) => browser.page);
  await signInOnDevHost(pageA, devhosts[0], a);
  await signInOnDevHost(pageB, devhosts[1], b);
  await pageA.evaluate(() => localStorage.setItem('hv_language', 'de'));
  await pageA.reload();
  await pageA.locator(`.hv-user-panel[data-user-id="${a.userId}"]`).waitFor({ timeout: 60_000 });
  return Object.assign(started, { a, b, tokenA, tokenB, roomId, devhosts, pageA, pageB });
}
