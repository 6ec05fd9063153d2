// Two fresh users A and B in one room that B made, each signed in on a dev host and in a browser
// of their own, for the journeys where one sees what the other does.
import { openBrowser, startDevHost } from './devhost.mjs';
import { registerUser } from './homeserver.mjs';
import { matrixUser } from './matrix_user.mjs';
import { signInOnDevHost } from './sign_in.mjs';

/** Answers { a, b, roomId, pageA, pageB, close }; `close` ends both browsers and dev hosts. */
export async function twoUsersInARoom(roomName) {
  const devhosts = await Promise.all([startDevHost({ testClass: false }), startDevHost({ testClass: false })]);
  const browsers = [];
  const close = async () => {
    for (const browser of browsers) await browser.close();
    for (const devhost of devhosts) await devhost.stop();
  };
  try {
    const [a, b] = await Promise.all([registerUser(), registerUser()]);
    const [aHttp, bHttp] = await Promise.all([matrixUser(a), matrixUser(b)]);
    const roomId = await bHttp.createRoom(roomName, [a.userId]);
    await aHttp.join(roomId);
    browsers.push(...(await Promise.all([openBrowser(), openBrowser()])));
    const [pageA, pageB] = browsers.map((browser) => browser.page);
    await signInOnDevHost(pageA, devhosts[0], a);
    await signInOnDevHost(pageB, devhosts[1], b);
    return { a, b, roomId, pageA, pageB, close };
  } catch (failure) {
    await close();
    throw failure;
  }
}
