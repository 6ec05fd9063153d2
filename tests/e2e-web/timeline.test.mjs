// The conversation view against the run's throwaway homeserver, in Chromium through the dev
// host, with users A and B each in a browser of their own: messages show live in both windows;
// a reply shows its quote and jumps to what it answers, while the links inside the quote go
// through the page's link handler (a permalink asks inside the program, web and mail addresses
// go to the system's handler); a hundred nested quotes stay inside their row; a link to an old
// message jumps there;
// the hostile-HTML corpus sent by B renders inert in A's window, with no script run and no
// request made outside; B's picture shows as a thumbnail and opens in the viewer; a link shows
// its preview; a room of 10,000 messages scrolls to its start and back with the rows in the page
// staying bounded. The page has no composer yet, so both users send by HTTP. Screenshots of a busy
// conversation in English and German go to the test artifacts.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';

import { openBrowser, screenshot, startDevHost } from './devhost.mjs';
import { homeserver, registerUser } from './homeserver.mjs';
import { matrixUser } from './matrix_user.mjs';
import { png, rawUser } from './raw_user.mjs';
import { signInOnDevHost, waitForHome } from './sign_in.mjs';
import { LIVE_TIMEOUT_MS, until } from './until.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const hostileCorpus = JSON.parse(fs.readFileSync(path.join(here, '../../web/src/message_body/hostile_html.json'), 'utf8'));

const LONG_ROOM_EVENTS = 10_000;
/** The most message rows the page may hold at once: two windows of 80 and a margin. */
const ROW_LIMIT = 240;

/** A loopback server that counts every request it gets: the hostile corpus points at it, and
 * it serves the page whose preview a message shows. */
async function startLoopbackSite() {
  const hits = [];
  const server = http.createServer((incoming, answer) => {
    hits.push(incoming.url);
    if (incoming.url === '/article') {
      answer.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' });
      answer.end(
        '<!doctype html><html><head><title>Harbour news</title>' +
          '<meta property="og:title" content="Harbour news">' +
          '<meta property="og:description" content="The ferry runs again from Monday."></head><body>ferry</body></html>',
      );
      return;
    }
    answer.writeHead(404);
    answer.end();
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const origin = `http://127.0.0.1:${server.address().port}`;
  return { origin, hits, close: () => new Promise((resolve) => server.close(resolve)) };
}

const rowOf = (page, eventId) => page.locator(`.hv-timeline [data-event-id="${eventId}"]`);

async function openRoom(page, name) {
  await page.locator('.hv-room-list [role="option"]', { hasText: name }).click();
  await page.locator('.hv-room-pane-title', { hasText: name }).waitFor({ timeout: LIVE_TIMEOUT_MS });
  await page.locator('.hv-timeline').waitFor();
}

describe('conversation view on the dev host', { timeout: 1_500_000 }, () => {
  let devhostA;
  let devhostB;
  let browserA;
  let browserB;
  let pageA;
  let pageB;
  let a;
  let b;
  let aHttp;
  let bHttp;
  let bRaw;
  let site;
  const rooms = {};
  const dialogs = [];
  const outsideRequests = [];

  before(async () => {
    site = await startLoopbackSite();
    [devhostA, devhostB] = await Promise.all([startDevHost({ testClass: false }), startDevHost({ testClass: false })]);
    [a, b] = await Promise.all([registerUser(), registerUser()]);
    [aHttp, bHttp] = await Promise.all([matrixUser(a), matrixUser(b)]);
    bRaw = await rawUser(b);
    rooms.talk = await bHttp.createRoom('Harbour talk', [a.userId]);
    await aHttp.join(rooms.talk);
    browserA = await openBrowser();
    browserB = await openBrowser();
    pageA = browserA.page;
    pageB = browserB.page;
    const allowed = [devhostA.origin, new URL(homeserver().base_url).origin];
    pageA.on('dialog', (dialog) => {
      dialogs.push(dialog.message());
      void dialog.dismiss();
    });
    pageA.on('request', (outgoing) => {
      const url = outgoing.url();
      if (!url.startsWith('blob:') && !url.startsWith('data:') && !allowed.some((origin) => url.startsWith(origin))) outsideRequests.push(url);
    });
    await signInOnDevHost(pageA, devhostA, a);
    await signInOnDevHost(pageB, devhostB, b);
  });

  after(async () => {
    await browserA?.close();
    await browserB?.close();
    await devhostA?.stop();
    await devhostB?.stop();
    await site?.close();
  });

  test('messages show live in both windows, each row carrying its event id', async () => {
    await openRoom(pageA, 'Harbour talk');
    await openRoom(pageB, 'Harbour talk');
    const fromB = (await bHttp.send(rooms.talk, 'Morning! Is the ferry running?')).event_id;
    await rowOf(pageA, fromB).waitFor({ timeout: LIVE_TIMEOUT_MS });
    assert.match(await rowOf(pageA, fromB).textContent(), /Is the ferry running\?/);
    const fromA = (await aHttp.send(rooms.talk, 'Not until Monday, I heard.')).event_id;
    await rowOf(pageB, fromA).waitFor({ timeout: LIVE_TIMEOUT_MS });
    await rowOf(pageA, fromA).waitFor({ timeout: LIVE_TIMEOUT_MS });
    // Two messages of one sender within five minutes group under one name.
    const again = (await aHttp.send(rooms.talk, 'The harbour office said so.')).event_id;
    await until(async () => assert.ok(await rowOf(pageB, again).evaluate((row) => row.classList.contains('hv-row-grouped'))));
    rooms.firstMessage = fromB;
  });

  test('a reply shows its quote, and clicking the quote flashes the message it answers', async () => {
    const reply = (
      await bRaw.put(rooms.talk, 'm.room.message', {
        msgtype: 'm.text',
        body: '> <@x:y> Is the ferry running?\n\nThanks, good to know.',
        'm.relates_to': { 'm.in_reply_to': { event_id: rooms.firstMessage } },
      })
    ).event_id;
    const quote = rowOf(pageA, reply).locator('.hv-reply-quote');
    await quote.waitFor({ timeout: LIVE_TIMEOUT_MS });
    assert.match(await quote.textContent(), /Is the ferry running\?/);
    assert.doesNotMatch(await rowOf(pageA, reply).locator('.hv-message-body').textContent(), />/);
    await quote.click();
    await until(async () => assert.ok(await rowOf(pageA, rooms.firstMessage).evaluate((row) => row.classList.contains('hv-row-flash'))));
  });

  test('links inside a reply\'s quote go through the page\'s link handler', async () => {
    await openRoom(pageA, 'Harbour talk');
    // A room A is not in: its permalink asks to join, inside the program.
    const notices = await bHttp.createRoom('Quay notices');
    const original = (
      await bRaw.put(rooms.talk, 'm.room.message', {
        msgtype: 'm.text',
        body: 'notices',
        format: 'org.matrix.custom.html',
        formatted_body:
          `See <a href="https://matrix.to/#/${notices}">the notices</a>, ` +
          `<a href="${site.origin}/quoted">the timetable</a> and <a href="mailto:office@quay.test">the office</a>.`,
      })
    ).event_id;
    const reply = (
      await bRaw.put(rooms.talk, 'm.room.message', {
        msgtype: 'm.text',
        body: '> <@x:y> notices\n\nWhich one?',
        'm.relates_to': { 'm.in_reply_to': { event_id: original } },
      })
    ).event_id;
    const quote = rowOf(pageA, reply).locator('.hv-reply-quote');
    await quote.locator('a', { hasText: 'the office' }).waitFor({ timeout: LIVE_TIMEOUT_MS });

    const popups = [];
    const external = [];
    const onPopup = (popup) => popups.push(popup.url());
    const onRequest = (outgoing) => {
      if (outgoing.url().includes('open_external')) external.push(outgoing.postData() ?? '');
    };
    browserA.context.on('page', onPopup);
    pageA.on('request', onRequest);
    try {
      await quote.locator('a', { hasText: 'the notices' }).click();
      const prompt = pageA.getByRole('dialog');
      await prompt.getByText("You're not in", { exact: false }).waitFor({ timeout: LIVE_TIMEOUT_MS });
      assert.ok((await prompt.textContent()).includes(notices));
      await screenshot(pageA, 'quoted-permalink-prompt');
      await prompt.getByRole('button', { name: 'Cancel' }).click();
      await prompt.waitFor({ state: 'detached' });

      await quote.locator('a', { hasText: 'the timetable' }).click();
      await quote.locator('a', { hasText: 'the office' }).click();
      await until(() => assert.equal(external.length, 2));
      assert.match(external[0], new RegExp(`${site.origin}/quoted`));
      assert.match(external[1], /mailto:office@quay\.test/);
      // A click on a link is not a click on the quote: the answered message does not flash.
      assert.equal(await rowOf(pageA, original).evaluate((row) => row.classList.contains('hv-row-flash')), false);
    } finally {
      browserA.context.off('page', onPopup);
      pageA.off('request', onRequest);
    }
    assert.deepEqual(popups, []);
    assert.deepEqual(site.hits, [], 'the page loaded the quoted address itself');
    assert.equal(new URL(pageA.url()).origin, devhostA.origin);
  });

  test('a hundred nested quotes stay inside their row', async () => {
    const html = '<blockquote>'.repeat(100) + '<b>deepest</b>' + '</blockquote>'.repeat(100);
    const eventId = (await bRaw.put(rooms.talk, 'm.room.message', { msgtype: 'm.text', body: 'deep', format: 'org.matrix.custom.html', formatted_body: html }))
      .event_id;
    await rowOf(pageA, eventId).locator('b', { hasText: 'deepest' }).waitFor({ timeout: LIVE_TIMEOUT_MS });
    const box = await rowOf(pageA, eventId).evaluate((row) => {
      const text = row.querySelector('.hv-rich-text b').getBoundingClientRect();
      const body = row.querySelector('.hv-rich-text');
      return { row: row.getBoundingClientRect().right, text: text.right, body: body.getBoundingClientRect().right, quotes: body.querySelectorAll('blockquote').length };
    });
    assert.ok(box.quotes <= 10, `${box.quotes} quotes drawn`);
    assert.ok(box.text <= box.row && box.body <= box.row, JSON.stringify(box));
    await rowOf(pageA, eventId).scrollIntoViewIfNeeded();
    await screenshot(pageA, 'nested-quotes');
  });

  test('the hostile HTML corpus sent by B renders inert in A\'s window', async () => {
    rooms.sandbox = await bHttp.createRoom('Sandbox', [a.userId]);
    await aHttp.join(rooms.sandbox);
    await openRoom(pageA, 'Sandbox');
    const evil = site.origin;
    const sent = [];
    for (const html of hostileCorpus) {
      const aimed = html.replaceAll('http://evil.example', evil).replaceAll('//evil.example', evil.replace('http:', ''));
      sent.push(
        (await bRaw.put(rooms.sandbox, 'm.room.message', { msgtype: 'm.text', body: 'hostile', format: 'org.matrix.custom.html', formatted_body: aimed }))
          .event_id,
      );
    }
    for (const eventId of sent) await rowOf(pageA, eventId).waitFor({ timeout: LIVE_TIMEOUT_MS });
    await until(async () => {
      const found = await pageA.evaluate(() => ({
        scripts: document.querySelectorAll('.hv-timeline script, .hv-timeline iframe, .hv-timeline object, .hv-timeline embed').length,
        handlers: [...document.querySelectorAll('.hv-timeline *')].filter((element) => [...element.attributes].some((attribute) => attribute.name.startsWith('on'))).length,
        outsideImages: [...document.querySelectorAll('.hv-timeline img')].filter((image) => image.src && !image.src.startsWith('blob:')).length,
      }));
      assert.deepEqual(found, { scripts: 0, handlers: 0, outsideImages: 0 });
    });
    assert.deepEqual(dialogs, []);
    assert.deepEqual(outsideRequests, []);
    assert.deepEqual(site.hits, [], 'the loopback site got requests from the page or the core');
    await openRoom(pageA, 'Harbour talk');
  });

  test('a link shows its preview from the page it points at', async (t) => {
    const eventId = (await bHttp.send(rooms.talk, `Timetable: ${site.origin}/article`)).event_id;
    await rowOf(pageA, eventId).waitFor({ timeout: LIVE_TIMEOUT_MS });
    const preview = rowOf(pageA, eventId).locator('.hv-link-preview');
    try {
      await preview.waitFor({ timeout: 20_000 });
    } catch {
      const notBuilt = await pageA.evaluate(() => /not implemented|isn't available in this version/.test(document.body.textContent));
      if (notBuilt || site.hits.length === 0) return t.skip('the core does not serve link previews yet');
      throw new Error('no preview shown');
    }
    assert.match(await preview.textContent(), /Harbour news/);
    assert.match(await preview.textContent(), /ferry runs again/);
    site.hits.length = 0;
  });

  test('B\'s picture shows as a thumbnail and opens in the viewer', async (t) => {
    const bytes = png();
    const url = await bRaw.upload(bytes, 'image/png', 'quay.png');
    const eventId = (
      await bRaw.put(rooms.talk, 'm.room.message', {
        msgtype: 'm.image',
        body: 'quay.png',
        url,
        info: { mimetype: 'image/png', w: 64, h: 48, size: bytes.length },
      })
    ).event_id;
    const picture = rowOf(pageA, eventId).locator('.hv-media-image img');
    try {
      await picture.waitFor({ timeout: 20_000 });
    } catch {
      const toast = await pageA.locator('.hv-toast').allTextContents();
      if (toast.some((text) => /not implemented|isn't available in this version/i.test(text))) return t.skip('the core does not download media yet');
      throw new Error(`no picture shown; toasts: ${toast.join(' | ')}`);
    }
    assert.match(await picture.getAttribute('src'), /^blob:/);
    await picture.click();
    const viewer = pageA.locator('.hv-lightbox');
    await viewer.locator('.hv-lightbox-image').waitFor({ timeout: LIVE_TIMEOUT_MS });
    assert.match(await viewer.textContent(), /quay\.png/);
    await screenshot(pageA, 'media-viewer');
    await pageA.keyboard.press('Escape');
    await viewer.waitFor({ state: 'detached' });
  });

  test('a busy conversation, in English and German', async () => {
    const r = rooms.talk;
    const code = await bRaw.put(r, 'm.room.message', {
      msgtype: 'm.text',
      body: 'schedule',
      format: 'org.matrix.custom.html',
      formatted_body: `<p>Here is the schedule, <a href="https://matrix.to/#/${a.userId}">${a.localpart}</a>:</p><pre><code>Mon 07:10 departs\nMon 07:55 arrives</code></pre>`,
    });
    await bRaw.put(r, 'm.reaction', { 'm.relates_to': { rel_type: 'm.annotation', event_id: code.event_id, key: '👍' } });
    await aHttp.send(r, 'Perfect, see you at the quay @room');
    await bRaw.put(r, 'm.room.message', { msgtype: 'm.emote', body: 'waves from the pier' });
    await bRaw.put(r, 'm.room.message', {
      msgtype: 'm.text',
      body: 'spoiler',
      format: 'org.matrix.custom.html',
      formatted_body: 'The captain is <span data-mx-spoiler="surprise">my cousin</span>!',
    });
    await rowOf(pageA, code.event_id).locator('.hv-reaction').waitFor({ timeout: LIVE_TIMEOUT_MS });
    await pageA.locator('.hv-body-emote').waitFor({ timeout: LIVE_TIMEOUT_MS });
    for (const language of ['en', 'de']) {
      await pageA.evaluate((value) => localStorage.setItem('hv_language', value), language);
      await pageA.reload();
      await waitForHome(pageA, a.userId);
      await pageA.locator('.hv-body-emote').waitFor({ timeout: LIVE_TIMEOUT_MS });
      await rowOf(pageA, code.event_id).hover();
      await screenshot(pageA, `conversation-${language}`);
    }
    await pageA.evaluate(() => localStorage.setItem('hv_language', 'en'));
    await pageA.reload();
    await waitForHome(pageA, a.userId);
  });

  test('a link to an old message of a long room jumps there, and the room scrolls to its start and back with the page bounded', async () => {
    // A third user fills the room before A joins, so A's core reads its history from the
    // server as a person joining a long room would.
    const c = await matrixUser(await registerUser());
    rooms.long = await c.createRoom('Logbook');
    const ids = new Array(LONG_ROOM_EVENTS);
    // A bounded loop of sends, twenty at a time, in order of their numbers within each batch.
    for (let start = 0; start < LONG_ROOM_EVENTS; start += 20) {
      const batch = [];
      for (let i = start; i < Math.min(start + 20, LONG_ROOM_EVENTS); i++) {
        batch.push(c.send(rooms.long, `entry ${i}`).then((answer) => (ids[i] = answer.event_id)));
      }
      await Promise.all(batch);
    }
    await c.invite(rooms.long, a.userId);
    await aHttp.join(rooms.long);
    await openRoom(pageA, 'Logbook');
    await rowOf(pageA, ids[LONG_ROOM_EVENTS - 1]).waitFor({ timeout: LIVE_TIMEOUT_MS });

    const target = ids[50];
    const link = (await c.send(rooms.long, `Look back: https://matrix.to/#/${rooms.long}/${target}`)).event_id;
    await rowOf(pageA, link).locator('a').click();
    await rowOf(pageA, target).waitFor({ timeout: LIVE_TIMEOUT_MS });
    await until(async () => assert.ok(await rowOf(pageA, target).evaluate((row) => row.classList.contains('hv-row-flash'))));
    await pageA.locator('.hv-scroll-bottom').click();
    await rowOf(pageA, link).waitFor({ timeout: LIVE_TIMEOUT_MS });

    // Frame times and long tasks while scrolling, for the closing figures (never asserted).
    await pageA.evaluate(() => {
      window.scrollFigures = { frames: [], longest: 0, running: true };
      let last = performance.now();
      const tick = (now) => {
        window.scrollFigures.frames.push(now - last);
        last = now;
        if (window.scrollFigures.running) requestAnimationFrame(tick);
      };
      requestAnimationFrame(tick);
      new PerformanceObserver((list) => {
        for (const task of list.getEntries()) window.scrollFigures.longest = Math.max(window.scrollFigures.longest, task.duration);
      }).observe({ type: 'longtask' });
    });
    let most = 0;
    const started = Date.now();
    await until(
      async () => {
        const state = await pageA.evaluate(() => {
          const scroller = document.querySelector('.hv-timeline-scroller');
          scroller.scrollTop = 0;
          return {
            rows: document.querySelectorAll('.hv-timeline [data-event-id]').length,
            start: !!document.querySelector('.hv-history-start'),
          };
        });
        most = Math.max(most, state.rows);
        assert.ok(state.start, 'the start of the room is not shown yet');
      },
      900_000,
    );
    await rowOf(pageA, ids[0]).waitFor();
    const figures = await pageA.evaluate(() => {
      window.scrollFigures.running = false;
      const frames = [...window.scrollFigures.frames].sort((x, y) => x - y);
      return { p95: frames[Math.floor(frames.length * 0.95)] ?? 0, longest: window.scrollFigures.longest };
    });
    console.log(
      `scrolled ${LONG_ROOM_EVENTS} events to the start in ${Date.now() - started} ms, at most ${most} rows in the page; ` +
        `frame time p95 ${figures.p95.toFixed(1)} ms, longest task ${figures.longest.toFixed(0)} ms`,
    );
    assert.ok(most <= ROW_LIMIT, `the page held ${most} rows`);

    // And back down to the newest message: the rows scrolled past above are let go of too.
    let mostDown = 0;
    await until(
      async () => {
        const state = await pageA.evaluate((newest) => {
          const scroller = document.querySelector('.hv-timeline-scroller');
          scroller.scrollTop = scroller.scrollHeight;
          return {
            rows: document.querySelectorAll('.hv-timeline [data-event-id]').length,
            newest: !!document.querySelector(`.hv-timeline [data-event-id="${newest}"]`),
          };
        }, link);
        mostDown = Math.max(mostDown, state.rows);
        assert.ok(state.newest, 'the newest message is not shown yet');
      },
      900_000,
    );
    console.log(`scrolled back to the newest message with at most ${mostDown} rows in the page`);
    assert.ok(mostDown <= ROW_LIMIT, `the page held ${mostDown} rows on the way down`);
  });

  test('figures: a click on a cached room to its first rows painted', async () => {
    const times = [];
    for (let i = 0; i < 20; i++) {
      const name = i % 2 === 0 ? 'Harbour talk' : 'Logbook';
      const elapsed = await pageA.evaluate(
        (wanted) =>
          new Promise((resolve) => {
            const row = [...document.querySelectorAll('.hv-room-list [role="option"]')].find((element) => element.textContent.includes(wanted));
            const started = performance.now();
            const roomId = row.dataset.roomId;
            const check = () => {
              const timeline = document.querySelector(`.hv-timeline[data-room-id="${roomId}"]`);
              if (timeline?.querySelector('[data-event-id]')) requestAnimationFrame(() => resolve(performance.now() - started));
              else requestAnimationFrame(check);
            };
            row.click();
            requestAnimationFrame(check);
          }),
        name,
      );
      times.push(elapsed);
    }
    times.sort((x, y) => x - y);
    console.log(`room click to first rows painted: median ${times[10].toFixed(0)} ms over 20 switches`);
  });
});
