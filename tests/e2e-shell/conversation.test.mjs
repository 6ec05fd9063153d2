// The conversation view in the real shell (its test build) under WebKitWebDriver, against the
// run's throwaway homeserver: a room's messages show in its conversation, each row carrying its
// event id, and another user's message arrives live. The page has no composer yet, so the
// other user sends by HTTP.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';

import { registerUser } from '../e2e-web/homeserver.mjs';
import { matrixUser } from '../e2e-web/matrix_user.mjs';
import { NEEDS_SECRET_SERVICE, useShellSession } from './shell_session.mjs';
import { SIGN_IN_TIMEOUT_MS, openRoomFromList, saveScreenshot, signInThroughWelcome, signOutThroughMenu } from './shell_sign_in.mjs';

describe('conversation in the shell', NEEDS_SECRET_SERVICE, () => {
  let browser;
  useShellSession((session) => {
    browser = session.browser;
  });

  test('shows the room\'s messages and another user\'s new message live', async () => {
    const [user, other] = await Promise.all([registerUser(), registerUser()]);
    const [userHttp, otherHttp] = await Promise.all([matrixUser(user), matrixUser(other)]);
    const roomId = await otherHttp.createRoom('Boathouse', [user.userId]);
    await userHttp.join(roomId);
    const earlier = (await otherHttp.send(roomId, 'The oars are in the shed.')).event_id;

    await browser.url('halvorsine://app/welcome');
    await signInThroughWelcome(browser, user);
    const has = (selector) => browser.execute((wanted) => document.querySelector(wanted) !== null, selector);
    await openRoomFromList(browser, roomId, `.hv-timeline [data-event-id="${earlier}"]`);

    // Once the room's history is in, no loading rows stay above or below the messages.
    const skeletons = () => browser.execute(() => document.querySelectorAll('.hv-timeline .hv-skeletons').length);
    await browser.waitUntil(async () => (await skeletons()) === 0, {
      timeout: SIGN_IN_TIMEOUT_MS,
      timeoutMsg: 'loading rows stayed in the conversation',
    });
    await saveScreenshot(browser, 'e2e-shell-conversation-opened.png');

    const live = (await otherHttp.send(roomId, 'And the boat is ready.')).event_id;
    await browser.waitUntil(() => has(`.hv-timeline [data-event-id="${live}"]`), {
      timeout: SIGN_IN_TIMEOUT_MS,
      timeoutMsg: 'the new message did not arrive',
    });
    const text = await browser.execute((id) => document.querySelector(`[data-event-id="${id}"]`)?.textContent ?? '', live);
    assert.match(text, /And the boat is ready\./);
    await browser.waitUntil(async () => (await skeletons()) === 0, {
      timeout: SIGN_IN_TIMEOUT_MS,
      timeoutMsg: 'loading rows stayed under the new message',
    });
    await saveScreenshot(browser, 'e2e-shell-conversation.png');

    // Signing out leaves the shell's data as the next journey expects it: no account.
    await signOutThroughMenu(browser);
  });
});
