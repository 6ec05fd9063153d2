// One message written in the real shell (its test build) under WebKitWebDriver, against the
// run's throwaway homeserver: the text goes into the composer the way an input method puts it
// there (an insertText edit in the focused field, which the editor sees as `beforeinput`), the
// driver presses Enter, the field empties and the other member reads the message from the
// server with its Markdown as HTML. The account signs out at the end.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';

import { registerUser } from '../e2e-web/homeserver.mjs';
import { accessToken, matrixUser, request } from '../e2e-web/matrix_user.mjs';
import { NEEDS_SECRET_SERVICE, useShellSession } from './shell_session.mjs';
import { SIGN_IN_TIMEOUT_MS, saveScreenshot, signInThroughWelcome } from './shell_sign_in.mjs';

const INPUT = '[data-testid="composer-input"]';

describe(
  'writing in the shell',
  NEEDS_SECRET_SERVICE,
  () => {
    let browser;
    useShellSession((session) => {
      browser = session.browser;
    });

    test('a message sent with Enter reaches the other member', async () => {
      const [a, b] = await Promise.all([registerUser(), registerUser()]);
      const roomId = await (await matrixUser(a)).createRoom('Porch', [b.userId]);
      await (await matrixUser(b)).join(roomId);
      const tokenB = await accessToken(b);

      await browser.url('halvorsine://app/welcome');
      await signInThroughWelcome(browser, a);
      const row = `.hv-room-list [role="option"][data-room-id="${roomId}"]`;
      await browser.$(row).waitForExist({ timeout: SIGN_IN_TIMEOUT_MS });
      await browser.$(row).click();
      await browser.$(INPUT).waitForExist({ timeout: SIGN_IN_TIMEOUT_MS });

      await browser.$(INPUT).click();
      // A caret inside the field's empty line, as a click leaves it, then the text as an input
      // method inserts it.
      await browser.executeAsync((selector, done) => {
        const field = document.querySelector(selector);
        field.focus();
        const leaf = field.querySelector('[data-slate-zero-width], [data-slate-string]');
        const range = document.createRange();
        range.setStart(leaf.firstChild ?? leaf, 0);
        range.collapse(true);
        const selection = window.getSelection();
        selection.removeAllRanges();
        selection.addRange(range);
        requestAnimationFrame(() => requestAnimationFrame(() => done()));
      }, INPUT);
      await browser.execute(() => document.execCommand('insertText', false, 'evening **all**'));
      // The field's text without its placeholder.
      const typed = () =>
        browser.execute(
          (selector) =>
            [...document.querySelectorAll(`${selector} [data-slate-string]`)].map((leaf) => leaf.textContent).join(''),
          INPUT,
        );
      await browser
        .waitUntil(async () => (await typed()).includes('evening **all**'), { timeout: 10_000 })
        .catch(async () => assert.fail(`the typed text did not reach the editor; it holds "${await typed()}"`));
      await browser.keys('Enter');

      await browser.waitUntil(async () => (await typed()) === '', {
        timeout: 10_000,
        timeoutMsg: 'the field did not empty after the send',
      });
      let sent;
      await browser.waitUntil(
        async () => {
          const page = await request(tokenB, 'GET', `/rooms/${encodeURIComponent(roomId)}/messages?dir=b&limit=20`);
          sent = page.chunk.find((event) => event.type === 'm.room.message' && event.sender === a.userId);
          return !!sent;
        },
        { timeout: SIGN_IN_TIMEOUT_MS, interval: 200, timeoutMsg: 'the other member never saw the message' },
      );
      assert.equal(sent.content.body, 'evening **all**');
      assert.equal(sent.content.formatted_body, 'evening <strong>all</strong>');
      await saveScreenshot(browser, 'e2e-shell-composer.png');

      // Signing out removes the account's store, so later journeys start from an empty data folder.
      await browser.$('.hv-user-panel-settings').click();
      await browser.$('[role="menuitem"]').click();
      await browser.waitUntil(async () => new URL(await browser.getUrl()).pathname === '/welcome', {
        timeout: SIGN_IN_TIMEOUT_MS,
      });
    });
  },
);
