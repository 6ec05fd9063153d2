// Emoji in the real shell (its test build) under WebKitWebDriver: every emoji of a received
// message is drawn from a colour emoji font, none as a plain outline from the text font.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { registerUser } from '../e2e-web/homeserver.mjs';
import { matrixUser } from '../e2e-web/matrix_user.mjs';
import { artifacts, startShellSession } from './shell_session.mjs';
import { SIGN_IN_TIMEOUT_MS, saveScreenshot, signInThroughWelcome } from './shell_sign_in.mjs';

const EMOJI = ['😀', '😂', '😮', '😢', '👍', '❤️', '🎉'];

/** Runs in the page: the box of each wanted emoji in the element's text. */
function glyphBoxes(selector, wanted) {
  const element = document.querySelector(selector);
  const walker = document.createTreeWalker(element, NodeFilter.SHOW_TEXT);
  const found = [];
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    for (const glyph of wanted) {
      const at = node.data.indexOf(glyph);
      if (at < 0) continue;
      const range = document.createRange();
      range.setStart(node, at);
      range.setEnd(node, at + glyph.length);
      const rect = range.getBoundingClientRect();
      found.push({ glyph, x: rect.x, y: rect.y, width: rect.width, height: rect.height });
    }
  }
  return found;
}

/** Runs in the page: the share of colourful pixels (a channel spread above 80) in each box of
 * the screenshot. */
function colourfulShares(data, boxes, done) {
  const image = new Image();
  image.onload = () => {
    const canvas = document.createElement('canvas');
    canvas.width = image.width;
    canvas.height = image.height;
    const context = canvas.getContext('2d');
    context.drawImage(image, 0, 0);
    const scale = image.width / window.innerWidth;
    done(
      boxes.map((box) => {
        const { data: pixels } = context.getImageData(
          Math.round(box.x * scale),
          Math.round(box.y * scale),
          Math.max(1, Math.round(box.width * scale)),
          Math.max(1, Math.round(box.height * scale)),
        );
        let colourful = 0;
        for (let i = 0; i < pixels.length; i += 4) {
          if (Math.max(pixels[i], pixels[i + 1], pixels[i + 2]) - Math.min(pixels[i], pixels[i + 1], pixels[i + 2]) > 80) colourful++;
        }
        return colourful / (pixels.length / 4);
      }),
    );
  };
  image.onerror = () => done(null);
  image.src = `data:image/png;base64,${data}`;
}

describe('emoji in the shell', { skip: !process.env.HALVORSINE_SECRET_SERVICE && 'no Secret Service on this session bus' }, () => {
  let session;
  let browser;

  before(async () => {
    session = await startShellSession();
    browser = session.browser;
  });

  after(async () => {
    await session?.stop();
  });

  test('every emoji of a message is drawn in colour', async () => {
    const [user, other] = await Promise.all([registerUser(), registerUser()]);
    const [userHttp, otherHttp] = await Promise.all([matrixUser(user), matrixUser(other)]);
    const roomId = await otherHttp.createRoom('Weather station', [user.userId]);
    await userHttp.join(roomId);
    const eventId = (await otherHttp.send(roomId, `Weather today ${EMOJI.join(' ')} and yours?`)).event_id;

    await browser.url('halvorsine://app/welcome');
    await signInThroughWelcome(browser, user);
    const has = (selector) => browser.execute((wanted) => document.querySelector(wanted) !== null, selector);
    const row = `.hv-room-list [role="option"][data-room-id="${roomId}"]`;
    await browser.waitUntil(() => has(row), { timeout: SIGN_IN_TIMEOUT_MS, timeoutMsg: 'the room did not show in the list' });
    await browser.$(row).click();
    const body = `.hv-timeline [data-event-id="${eventId}"] .hv-message-body`;
    await browser.waitUntil(() => has(body), { timeout: SIGN_IN_TIMEOUT_MS, timeoutMsg: 'the message did not show' });

    const boxes = await browser.execute(glyphBoxes, body, EMOJI);
    assert.equal(boxes.length, EMOJI.length);
    await saveScreenshot(browser, 'e2e-shell-emoji.png');
    const shot = fs.readFileSync(path.join(artifacts, 'e2e-shell-emoji.png')).toString('base64');
    const shares = await browser.executeAsync(colourfulShares, shot, boxes);
    assert.ok(shares, 'the screenshot could not be read back');
    const monochrome = boxes.filter((_, i) => shares[i] < 0.15).map((box) => box.glyph);
    assert.deepEqual(monochrome, [], `drawn without colour: ${monochrome.join(' ')}`);

    // Signing out leaves the shell's data as the next journey expects it: no account.
    await browser.$('.hv-user-panel-settings').click();
    await browser.$('[role="menuitem"]').click();
    await browser.waitUntil(async () => new URL(await browser.getUrl()).pathname === '/welcome', { timeout: SIGN_IN_TIMEOUT_MS });
  });
});
