// The figures of the big room in the real shell, taken after each warm start: a click on its row
// to its last messages drawn, Enter to the own message drawn, and scrolling up 500 messages.
// Every figure watches the page one animation frame at a time, as the launch's list does: a
// state counts as drawn in the first frame that shows it, and as settled once it has not changed
// for SETTLE_FRAMES frames.

const ROW_OF = (roomId) => `.hv-room-list [role="option"][data-room-id="${roomId}"]`;
const INPUT = '[data-testid="composer-input"]';
export const SETTLE_FRAMES = 5;

/** The big room's id, found by its name among the bench user's rooms. */
export async function findRoomByName(baseUrl, user, name) {
  const call = async (path) => {
    const response = await fetch(`${baseUrl}/_matrix/client/v3${path}`, {
      headers: { Authorization: `Bearer ${user.access_token}` },
      signal: AbortSignal.timeout(60_000),
    });
    return response.ok ? response.json() : null;
  };
  const { joined_rooms: joined } = await call('/joined_rooms');
  for (let i = 0; i < joined.length; i += 16) {
    const names = await Promise.all(
      joined.slice(i, i + 16).map((roomId) => call(`/rooms/${encodeURIComponent(roomId)}/state/m.room.name/`)),
    );
    const index = names.findIndex((answer) => answer?.name === name);
    if (index >= 0) return joined[i + index];
  }
  throw new Error(`no room named "${name}"`);
}

/** Sends one message into the room as the user, over the server's API: it brings the room to the
 * top of the list. */
export async function sendAsUser(baseUrl, user, roomId, body) {
  const path = `/rooms/${encodeURIComponent(roomId)}/send/m.room.message/bench-top-${Date.now()}`;
  const response = await fetch(`${baseUrl}/_matrix/client/v3${path}`, {
    method: 'PUT',
    headers: { Authorization: `Bearer ${user.access_token}`, 'Content-Type': 'application/json' },
    body: JSON.stringify({ msgtype: 'm.text', body }),
    signal: AbortSignal.timeout(60_000),
  });
  if (!response.ok) throw new Error(`sending into ${roomId}: HTTP ${response.status}`);
}

/** Clicks the room's row and watches each frame until the room's timeline shows its newest
 * message in view and what is in view has not changed for a few frames. Answers the ms from the
 * click to the frame that first showed that final state, and to the first frame that showed any
 * row. While the shell traces, the click is a step of its trace. */
export function clickToLastMessages(browser, roomId, lastText) {
  return browser.executeAsync(
    (row, roomId, lastText, settle, done) => {
      const target = document.querySelector(row);
      if (!target) return done({ error: `the room's row is not drawn: ${row}` });
      // What the screen shows of the room: the rows in view with their places, and any
      // placeholder rows in view. Rows outside the view do not count, as on a screen grab.
      const state = () => {
        const timeline = document.querySelector(`.hv-timeline[data-room-id="${roomId}"]`);
        const scroller = timeline?.querySelector('.hv-timeline-scroller');
        if (!scroller) return '';
        const view = scroller.getBoundingClientRect();
        const inView = (element) => {
          const box = element.getBoundingClientRect();
          return box.bottom > view.top && box.top < view.bottom && box.height > 0;
        };
        const rows = [...scroller.querySelectorAll('[data-event-id]')].filter(inView);
        if (rows.length === 0) return '';
        const placed = rows.map((row) => `${row.getAttribute('data-event-id')}@${Math.round(row.getBoundingClientRect().top - view.top)}`);
        const placeholders = [...scroller.querySelectorAll('.hv-skeletons')].filter(inView).length;
        const newest = rows.some((row) => row.textContent.includes(lastText));
        return `${newest}|${placeholders}|${placed.join(',')}`;
      };
      let last = null;
      let since = null;
      let frames = 0;
      let firstRows = null;
      const clicked = performance.now();
      const tick = (now) => {
        const current = state();
        if (current && firstRows === null) firstRows = now;
        if (current !== last) [last, since, frames] = [current, now, 0];
        else frames++;
        const settled = current.startsWith('true|') && frames >= settle;
        if (settled) done({ drawn: since - clicked, firstRows: firstRows - clicked });
        else if (now - clicked > 60_000) done({ error: `the room did not settle; last state ${current}` });
        else requestAnimationFrame(tick);
      };
      window.webkit?.messageHandlers?.startupMark?.postMessage('room-open-clicked');
      target.click();
      requestAnimationFrame(tick);
    },
    ROW_OF(roomId),
    roomId,
    lastText,
    SETTLE_FRAMES,
  );
}

/** Puts the caret into the composer's empty line, as a click leaves it. */
export function focusComposer(browser) {
  return browser.executeAsync((selector, done) => {
    const field = document.querySelector(selector);
    field.focus();
    const leaf = field.querySelector('[data-slate-zero-width], [data-slate-string]');
    const range = document.createRange();
    range.setStart(leaf.firstChild ?? leaf, 0);
    range.collapse(true);
    window.getSelection().removeAllRanges();
    window.getSelection().addRange(range);
    requestAnimationFrame(() => requestAnimationFrame(() => done()));
  }, INPUT);
}

/** Types `text` into the composer, presses Enter and answers the ms from the key's event to the
 * first frame whose timeline shows a row with the text. */
export async function enterToDrawn(browser, text) {
  await focusComposer(browser);
  await browser.execute((value) => document.execCommand('insertText', false, value), text);
  await browser.executeAsync((text, done) => {
    window.benchEcho = new Promise((resolve) => {
      let pressed = null;
      const onKey = (event) => {
        if (event.key !== 'Enter' || pressed !== null) return;
        pressed = event.timeStamp;
        requestAnimationFrame(tick);
      };
      const shown = () => [...document.querySelectorAll('.hv-timeline [data-event-id]')].some((row) => row.textContent.includes(text));
      const tick = (now) => {
        if (shown()) {
          document.removeEventListener('keydown', onKey, true);
          resolve(now - pressed);
        } else if (now - pressed > 30_000) {
          resolve(null);
        } else {
          requestAnimationFrame(tick);
        }
      };
      document.addEventListener('keydown', onKey, true);
    });
    done();
  }, text);
  await browser.keys('Enter');
  return browser.executeAsync((done) => window.benchEcho.then(done));
}

/** Scrolls the open timeline up, as a wheel would (a fixed step each frame), until the row with
 * `targetText` is drawn inside the viewport. Answers the frames it took, or an error. */
export function scrollUpTo(browser, targetText, stepPx = 400) {
  return browser.executeAsync(
    (targetText, stepPx, done) => {
      const scroller = document.querySelector('.hv-timeline-scroller');
      if (!scroller) return done({ error: 'no timeline drawn' });
      const started = performance.now();
      let frames = 0;
      const visible = () => {
        const box = scroller.getBoundingClientRect();
        return [...scroller.querySelectorAll('[data-event-id]')].some((row) => {
          if (!row.textContent.includes(targetText)) return false;
          const r = row.getBoundingClientRect();
          return r.bottom > box.top && r.top < box.bottom;
        });
      };
      const tick = (now) => {
        frames++;
        if (visible()) return done({ frames, ms: now - started });
        if (now - started > 300_000) return done({ error: `"${targetText}" never came into view` });
        scroller.scrollTop = Math.max(0, scroller.scrollTop - stepPx);
        requestAnimationFrame(tick);
      };
      requestAnimationFrame(tick);
    },
    targetText,
    stepPx,
  );
}
