// The conversation view in the real shell (its test build) under WebKitWebDriver, against the
// run's throwaway homeserver: a room's messages show in its conversation, each row carrying its
// event id, and another user's message arrives live (the other user sends by HTTP); the call
// button says that calls are unavailable in this engine.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';

import { registerUser } from '../e2e-web/homeserver.mjs';
import { matrixUser } from '../e2e-web/matrix_user.mjs';
import { NEEDS_SECRET_SERVICE, useShellSession } from './shell_session.mjs';
import { SIGN_IN_TIMEOUT_MS, openRoomFromList, saveScreenshot, signInThroughWelcome, signOutThroughSettings } from './shell_sign_in.mjs';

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

    // The engine has no WebRTC: the header's call button is there but disabled, and pointing at
    // it says why.
    const callButton = await browser.$('[data-testid="call-button"]');
    assert.equal(await callButton.isEnabled(), false, 'the call button is enabled in a window without WebRTC');
    await callButton.moveTo();
    await browser.waitUntil(() => browser.execute(() => document.body.textContent.includes('Calls are not available right now')), {
      timeout: SIGN_IN_TIMEOUT_MS,
      timeoutMsg: 'pointing at the call button did not say that calls are unavailable',
    });
    await saveScreenshot(browser, 'e2e-shell-calls-unavailable.png');
    await browser.$('.hv-timeline-scroller').moveTo();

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
    await signOutThroughSettings(browser);
  });
});
