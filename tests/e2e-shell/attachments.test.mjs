// One picture sent in the real shell (its test build) under WebKitWebDriver, against the run's
// throwaway homeserver: the file goes into the composer's file chooser, its upload finishes in
// the tray, the send button sends it, the other member reads the image message from the server,
// and the conversation shows the picture. The account signs out at the end.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { registerUser } from '../e2e-web/homeserver.mjs';
import { accessToken, matrixUser, request } from '../e2e-web/matrix_user.mjs';
import { png } from '../e2e-web/raw_user.mjs';
import { startShellSession } from './shell_session.mjs';
import { SIGN_IN_TIMEOUT_MS, openRoomFromList, saveScreenshot, signInThroughWelcome, signOutThroughSettings } from './shell_sign_in.mjs';

const INPUT = '[data-testid="composer-input"]';

describe(
  'sending a picture in the shell',
  { skip: !process.env.HALVORSINE_SECRET_SERVICE && 'no Secret Service on this session bus' },
  () => {
    let session;
    let browser;

    before(async () => {
      session = await startShellSession();
      browser = session.browser;
    });

    after(async () => {
      await session?.stop();
    });

    test('a chosen picture uploads in the tray, is sent, and shows in the conversation', async () => {
      const [a, b] = await Promise.all([registerUser(), registerUser()]);
      const roomId = await (await matrixUser(a)).createRoom('Gallery', [b.userId]);
      await (await matrixUser(b)).join(roomId);
      const tokenB = await accessToken(b);

      await browser.url('halvorsine://app/welcome');
      await signInThroughWelcome(browser, a);
      await openRoomFromList(browser, roomId, INPUT);

      // The file goes to the chooser the way a chosen file does: into its list of files, with
      // the change that the page reads.
      await browser.execute((base64) => {
        const bytes = Uint8Array.from(atob(base64), (char) => char.charCodeAt(0));
        const transfer = new DataTransfer();
        transfer.items.add(new File([bytes], 'lighthouse.png', { type: 'image/png' }));
        const chooser = document.querySelector('[data-testid="composer-file-input"]');
        chooser.files = transfer.files;
        chooser.dispatchEvent(new Event('change', { bubbles: true }));
      }, png(640, 480).toString('base64'));
      const tileStatus = () => browser.execute(() => document.querySelector('[data-testid="attachment-tile"]')?.dataset.status ?? null);
      await browser.waitUntil(async () => (await tileStatus()) === 'done', {
        timeout: SIGN_IN_TIMEOUT_MS,
        timeoutMsg: 'the picture did not finish uploading in the tray',
      });
      await saveScreenshot(browser, 'e2e-shell-attachment-tray.png');
      await browser.$('[data-testid="composer-send"]').click();
      await browser.waitUntil(async () => (await tileStatus()) === null, { timeout: 10_000, timeoutMsg: 'the tray did not empty' });

      let sent;
      await browser.waitUntil(
        async () => {
          const page = await request(tokenB, 'GET', `/rooms/${encodeURIComponent(roomId)}/messages?dir=b&limit=20`);
          sent = page.chunk.find((event) => event.type === 'm.room.message' && event.sender === a.userId);
          return !!sent;
        },
        { timeout: SIGN_IN_TIMEOUT_MS, interval: 200, timeoutMsg: 'the other member never saw the picture' },
      );
      assert.equal(sent.content.msgtype, 'm.image');
      assert.equal(sent.content.body, 'lighthouse.png');
      assert.equal(sent.content.info.w, 640);
      assert.equal(sent.content.info.h, 480);

      const pictureShown = () =>
        browser.execute((eventId) => {
          const image = document.querySelector(`.hv-timeline [data-event-id="${eventId}"] [data-media-box] img`);
          return !!image && image.complete && image.naturalWidth === 640;
        }, sent.event_id);
      await browser.waitUntil(pictureShown, { timeout: SIGN_IN_TIMEOUT_MS, timeoutMsg: 'the sent picture did not show' });
      await saveScreenshot(browser, 'e2e-shell-attachment-sent.png');

      await signOutThroughSettings(browser);
    });
  },
);
