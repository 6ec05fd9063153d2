// Emoji in the real shell (its test build) under WebKitWebDriver: every emoji of a received
// message is drawn from a colour emoji font, none as a plain outline from the text font.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { describe, test } from 'node:test';

import { registerUser } from '../e2e-web/homeserver.mjs';
import { matrixUser } from '../e2e-web/matrix_user.mjs';
import { glyphBoxes, pixelStats } from '../e2e-web/pixels.mjs';
import { NEEDS_SECRET_SERVICE, artifacts, useShellSession } from './shell_session.mjs';
import { openRoomFromList, saveScreenshot, signInThroughWelcome, signOutThroughMenu } from './shell_sign_in.mjs';

const EMOJI = ['😀', '😂', '😮', '😢', '👍', '❤️', '🎉'];

describe('emoji in the shell', NEEDS_SECRET_SERVICE, () => {
  let browser;
  useShellSession((session) => {
    browser = session.browser;
  });

  test('every emoji of a message is drawn in colour', async () => {
    const [user, other] = await Promise.all([registerUser(), registerUser()]);
    const [userHttp, otherHttp] = await Promise.all([matrixUser(user), matrixUser(other)]);
    const roomId = await otherHttp.createRoom('Weather station', [user.userId]);
    await userHttp.join(roomId);
    const eventId = (await otherHttp.send(roomId, `Weather today ${EMOJI.join(' ')} and yours?`)).event_id;

    await browser.url('halvorsine://app/welcome');
    await signInThroughWelcome(browser, user);
    const body = `.hv-timeline [data-event-id="${eventId}"] .hv-message-body`;
    await openRoomFromList(browser, roomId, body);

    const boxes = await browser.execute(glyphBoxes, { selector: body, wanted: EMOJI });
    assert.equal(boxes.length, EMOJI.length);
    await saveScreenshot(browser, 'e2e-shell-emoji.png');
    const data = fs.readFileSync(path.join(artifacts, 'e2e-shell-emoji.png')).toString('base64');
    // The driver runs a script, not a function that calls another: the reader goes as source.
    const stats = await browser.executeAsync(
      `const done = arguments[arguments.length - 1]; (${pixelStats})(arguments[0]).then(done, () => done(null));`,
      { data, boxes },
    );
    assert.ok(stats, 'the screenshot could not be read back');
    const monochrome = boxes.filter((_, i) => stats[i].colourful < 0.15).map((box) => box.glyph);
    assert.deepEqual(monochrome, [], `drawn without colour: ${monochrome.join(' ')}`);

    // Signing out leaves the shell's data as the next journey expects it: no account.
    await signOutThroughMenu(browser);
  });
});
