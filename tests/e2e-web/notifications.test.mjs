// Notification sounds on the page, in Chromium through the dev host against the run's
// throwaway homeserver: a message in another room plays the alert (an audio element's play is
// observed, and its file is one the page's build made), while a message in the room on screen
// plays nothing; a new invite plays it too.
import assert from 'node:assert/strict';
import { before, describe, test } from 'node:test';

import { enterDevHost, screenshot, useDevHostPage } from './devhost.mjs';
import { homeserver, registerUser } from './homeserver.mjs';
import { matrixUser } from './matrix_user.mjs';
import { signIn, waitForHome } from './sign_in.mjs';

const LIVE_TIMEOUT_MS = 30_000;

/** Notes every play of an audio element, with its address, in `window.playedSounds`. */
function observeSounds() {
  window.playedSounds = [];
  const play = HTMLMediaElement.prototype.play;
  HTMLMediaElement.prototype.play = function observedPlay() {
    window.playedSounds.push(new URL(this.src, location.href).pathname);
    return play.call(this);
  };
}

describe('notification sounds on the dev host', { timeout: 300_000 }, () => {
  let devhost;
  let page;
  useDevHostPage((started) => ({ devhost, page } = started));

  before(async () => {
    await page.addInitScript(observeSounds);
  });

  test('a message in another room or a new invite plays the alert, one in the room on screen none', async () => {
    const [me, other] = await Promise.all([registerUser(), registerUser()]);
    const [myClient, otherClient] = await Promise.all([matrixUser(me), matrixUser(other)]);
    const onScreen = await otherClient.createRoom('Orchard', [me.userId]);
    const elsewhere = await otherClient.createRoom('Pears', [me.userId]);
    await myClient.join(onScreen);
    await myClient.join(elsewhere);

    await enterDevHost(page, devhost);
    await page.waitForURL((url) => url.pathname === '/welcome');
    await signIn(page, homeserver().base_url, me);
    await waitForHome(page, me.userId);
    await page.locator('.hv-room-list [role="option"]', { hasText: 'Orchard' }).click();
    await page.waitForURL((url) => decodeURIComponent(url.pathname) === `/r/${onScreen}`);
    const played = () => page.evaluate(() => window.playedSounds);
    assert.deepEqual(await played(), []);

    // The room on screen first. The core announces in the order it stored the messages, so
    // once a message sent after the first alert has played too, the one on screen was judged.
    await otherClient.send(onScreen, 'in the room you are reading');
    await otherClient.send(elsewhere, 'somewhere else');
    await page.waitForFunction(() => window.playedSounds.length > 0, null, { timeout: LIVE_TIMEOUT_MS });
    await otherClient.send(elsewhere, 'and again');
    await page.waitForFunction(() => window.playedSounds.length > 1, null, { timeout: LIVE_TIMEOUT_MS });
    assert.deepEqual(await played(), ['/assets/sounds/alert.wav', '/assets/sounds/alert.wav']);

    // An invite that arrives later notifies too (those present at sign-in did not).
    await otherClient.createRoom('Quinces', [me.userId]);
    await page.waitForFunction(() => window.playedSounds.length > 2, null, { timeout: LIVE_TIMEOUT_MS });
    assert.deepEqual((await played()).slice(2), ['/assets/sounds/alert.wav']);

    const file = await page.evaluate(async () => {
      const response = await fetch('/assets/sounds/alert.wav');
      const bytes = new Uint8Array(await response.arrayBuffer());
      return { type: response.headers.get('content-type'), head: String.fromCharCode(...bytes.slice(0, 4)) };
    });
    assert.equal(file.head, 'RIFF');
    await screenshot(page, 'notification-sound-room');
  });
});
