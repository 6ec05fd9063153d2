// Reading a long room with the keyboard alone, in Chromium through the dev host: after one
// click into the conversation, PageUp pages through the whole history (the window stepping back
// and older history loading on the way) up to the room's beginning, and PageDown pages back down
// to the newest message. Each press must move the view: the rows that the window lets go of on
// the way must not take the keyboard's place with them: focus stays in the conversation (a
// web view that scrolls only what holds focus stops answering the keys otherwise).
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { openBrowser, screenshot, startDevHost } from './devhost.mjs';
import { registerUser } from './homeserver.mjs';
import { matrixUser } from './matrix_user.mjs';
import { signInOnDevHost } from './sign_in.mjs';
import { LIVE_TIMEOUT_MS, until } from './until.mjs';

const MESSAGES = 600;
/** Far more presses than the room needs either way; only reached when the keys stop working. */
const PRESS_LIMIT = 1_000;
const STALL_LIMIT = 3;

/** Waits in the page until the scroller's position has held still for three frames (a key's
 * smooth scroll has ended) and answers where it is. */
function settledPosition(page) {
  return page.evaluate(
    () =>
      new Promise((resolve) => {
        const scroller = document.querySelector('.hv-timeline-scroller');
        let last = -1;
        let still = 0;
        const step = () => {
          const top = scroller.scrollTop;
          still = top === last ? still + 1 : 0;
          last = top;
          if (still < 3) return requestAnimationFrame(step);
          // The number of the first message in view ("watch log N").
          const view = scroller.getBoundingClientRect();
          const first = [...scroller.querySelectorAll('[data-event-id]')].find((row) => row.getBoundingClientRect().bottom > view.top + 1);
          resolve({
            first: Number(/watch log (\d+)/.exec(first?.textContent ?? '')?.[1] ?? -1),
            top,
            bottomGap: scroller.scrollHeight - top - scroller.clientHeight,
            atStart: !!document.querySelector('.hv-history-start'),
            atLiveEnd: !!document.querySelector('.hv-end-anchor'),
            rows: document.querySelectorAll('.hv-timeline [data-event-id]').length,
            // Where the keys go: still inside the conversation, or lost with a row let go of.
            focusInside: scroller.contains(document.activeElement),
          });
        };
        requestAnimationFrame(step);
      }),
  );
}

describe('keyboard paging through a long room', { timeout: 900_000 }, () => {
  let devhost;
  let browser;
  let page;
  let ids;

  before(async () => {
    devhost = await startDevHost({ testClass: false });
    const [a, b] = await Promise.all([registerUser(), registerUser()]);
    const [aHttp, bHttp] = await Promise.all([matrixUser(a), matrixUser(b)]);
    const roomId = await bHttp.createRoom('Long watch', [a.userId]);
    await aHttp.join(roomId);
    ids = new Array(MESSAGES);
    for (let start = 0; start < MESSAGES; start += 20) {
      const batch = [];
      for (let i = start; i < Math.min(start + 20, MESSAGES); i++) {
        batch.push(bHttp.send(roomId, `watch log ${i}`).then((answer) => (ids[i] = answer.event_id)));
      }
      await Promise.all(batch);
    }
    browser = await openBrowser();
    page = browser.page;
    await signInOnDevHost(page, devhost, a);
    await page.locator('.hv-room-list [role="option"]', { hasText: 'Long watch' }).click();
    await page.locator(`.hv-timeline [data-event-id="${ids[MESSAGES - 1]}"]`).waitFor({ timeout: LIVE_TIMEOUT_MS });
  });

  after(async () => {
    await browser?.close();
    await devhost?.stop();
  });

  test('PageUp reaches the room\'s beginning and PageDown the newest message, through loads', async () => {
    // One click into the conversation, as a person starts reading.
    await page.locator(`.hv-timeline [data-event-id="${ids[MESSAGES - 1]}"]`).click();
    let position = await settledPosition(page);
    let presses = 0;
    let mostRows = 0;
    // Presses in a row that did not move the view. A load that lands while a press's smooth
    // scroll is under way puts the view back by its anchor and ends that scroll early, so on a
    // busy machine one press may be absorbed; the keys stopping shows as several in a row.
    let stalls = 0;
    // Presses after which the keys were no longer inside the conversation. Without the focus
    // being brought back, the first such press is the last the conversation answers; with it, a
    // press may still find focus outside for a moment, but the next change of rows brings it back.
    const focusLost = [];
    while (!(position.atStart && position.top === 0)) {
      assert.ok(presses++ < PRESS_LIMIT, 'PageUp never reached the beginning');
      await page.keyboard.press('PageUp');
      const next = await settledPosition(page);
      if (!next.focusInside) focusLost.push(`PageUp ${presses}`);
      if (next.top === 0 && !next.atStart) {
        // At the top while older history loads: the view keeps its rows in place afterwards.
        await until(async () => {
          const loaded = await settledPosition(page);
          assert.ok(loaded.top > 0 || loaded.atStart, 'older history did not load');
        });
        position = await settledPosition(page);
      } else {
        stalls = next.first < position.first || next.atStart ? 0 : stalls + 1;
        assert.ok(stalls < STALL_LIMIT, `PageUp stopped scrolling after ${presses} presses (at message ${next.first})`);
        position = next;
      }
      mostRows = Math.max(mostRows, position.rows);
    }
    await page.locator(`.hv-timeline [data-event-id="${ids[0]}"]`).waitFor();
    assert.ok((await settledPosition(page)).focusInside, `the keyboard left the conversation (${focusLost.join(', ')})`);
    await screenshot(page, 'timeline-keyboard-beginning');
    const upPresses = presses;

    presses = 0;
    stalls = 0;
    while (!(position.atLiveEnd && position.bottomGap <= 4)) {
      assert.ok(presses++ < PRESS_LIMIT, 'PageDown never reached the newest message');
      await page.keyboard.press('PageDown');
      const next = await settledPosition(page);
      if (!next.focusInside) focusLost.push(`PageDown ${presses}`);
      stalls = next.first > position.first || next.bottomGap < position.bottomGap ? 0 : stalls + 1;
      assert.ok(stalls < STALL_LIMIT, `PageDown stopped scrolling after ${presses} presses (at message ${next.first})`);
      position = next;
      mostRows = Math.max(mostRows, position.rows);
    }
    await page.locator(`.hv-timeline [data-event-id="${ids[MESSAGES - 1]}"]`).waitFor();
    assert.ok((await settledPosition(page)).focusInside, `the keyboard left the conversation (${focusLost.join(', ')})`);
    console.log(`paged ${MESSAGES} messages up in ${upPresses} presses and down in ${presses}; at most ${mostRows} rows in the page; keys outside for a moment after: ${focusLost.join(', ') || 'none'}`);
  });
});
