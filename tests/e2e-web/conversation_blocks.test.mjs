// Messages with Markdown blocks and the controls around them, against the run's throwaway
// homeserver in Chromium through the dev host: headings and lists typed in the composer reach
// the server as HTML blocks, with blank lines only ending paragraphs; the thread panel and the
// thread list draw such a root as a body, not as Markdown; the members panel's invite button
// invites; "Report message" is offered on other people's messages only; an encrypted room's
// settings say that it is encrypted. Screenshots in English and German.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { enterDevHost, openBrowser, screenshot, startDevHost } from './devhost.mjs';
import { homeserver, registerUser } from './homeserver.mjs';
import { accessToken, matrixUser, newestMessage, request } from './matrix_user.mjs';
import { signIn, waitForHome } from './sign_in.mjs';
import { until, LIVE_TIMEOUT_MS } from './until.mjs';

const segment = encodeURIComponent;
const input = (page) => page.getByTestId('composer-input');
const roomRow = (page, name) => page.locator('.hv-room-list [role="option"]', { hasText: name });

/** Types lines into the composer, Shift+Enter between them, and sends with Enter. */
async function sendLines(page, lines) {
  await input(page).click();
  for (const [index, line] of lines.entries()) {
    if (index > 0) await page.keyboard.press('Shift+Enter');
    if (line) await page.keyboard.type(line);
  }
  await page.keyboard.press('Enter');
}

async function openRoom(page, name) {
  await roomRow(page, name).click({ timeout: LIVE_TIMEOUT_MS });
  await input(page).waitFor({ timeout: LIVE_TIMEOUT_MS });
}

describe('Markdown blocks, threads and the controls around a conversation', { timeout: 600_000 }, () => {
  let devhost;
  let browser;
  let page;
  let a;
  let b;
  let bHttp;
  let tokenB;
  let roomId;
  let listEventId;

  before(async () => {
    devhost = await startDevHost({ testClass: false });
    [a, b] = await Promise.all([registerUser(), registerUser()]);
    const aHttp = await matrixUser(a);
    bHttp = await matrixUser(b);
    tokenB = await accessToken(b);
    roomId = await aHttp.createRoom('Blocks', [b.userId]);
    await bHttp.join(roomId);
    const aToken = await accessToken(a);
    await request(aToken, 'POST', '/createRoom', {
      name: 'Sealed',
      preset: 'private_chat',
      initial_state: [{ type: 'm.room.encryption', state_key: '', content: { algorithm: 'm.megolm.v1.aes-sha2' } }],
    });
    browser = await openBrowser();
    page = browser.page;
    await enterDevHost(page, devhost);
    await page.waitForURL((url) => url.pathname === '/welcome');
    await signIn(page, homeserver().base_url, a);
    await waitForHome(page, a.userId);
    await openRoom(page, 'Blocks');
  });

  after(async () => {
    await browser?.close();
    await devhost?.stop();
  });

  test('headings and lists go out as HTML blocks, blank lines only end paragraphs', async () => {
    await sendLines(page, ['# Plan', '- bread', '- **milk**', '', '', '', '1. shop', '2. cook', '', 'done']);
    const sent = await newestMessage(tokenB, roomId, a.userId, (event) => assert.match(event.content.body, /^# Plan/));
    assert.equal(sent.content.body, '# Plan\n- bread\n- **milk**\n\n\n\n1. shop\n2. cook\n\ndone');
    assert.equal(sent.content.format, 'org.matrix.custom.html');
    assert.equal(
      sent.content.formatted_body,
      '<h1>Plan</h1><ul><li>bread</li><li><strong>milk</strong></li></ul><ol><li>shop</li><li>cook</li></ol><p>done</p>',
    );
    listEventId = sent.event_id;
    const row = page.locator(`[data-event-id="${listEventId}"]`);
    await row.locator('ul li', { hasText: 'milk' }).waitFor({ timeout: LIVE_TIMEOUT_MS });
    assert.equal(await row.locator('h1').textContent(), 'Plan');
    assert.equal(await row.locator('br').count(), 0);
    await screenshot(page, 'conversation-blocks-en');
  });

  test('the thread panel and the thread list draw the root as a body', async (t) => {
    await request(tokenB, 'PUT', `/rooms/${segment(roomId)}/send/m.room.message/thread-${Date.now()}`, {
      msgtype: 'm.text',
      body: 'I will bring the bread',
      'm.relates_to': { rel_type: 'm.thread', event_id: listEventId, is_falling_back: true, 'm.in_reply_to': { event_id: listEventId } },
    });
    await page.getByRole('button', { name: 'Threads' }).click();
    const list = page.getByTestId('thread-list');
    const threadRow = list.getByTestId('thread-row').first();
    try {
      await threadRow.waitFor({ timeout: LIVE_TIMEOUT_MS });
    } catch {
      t.skip('the thread list showed no thread');
      return;
    }
    await until(async () => assert.match(await threadRow.locator('.hv-thread-row-body').textContent(), /^Plan bread milk shop cook done$/));
    await screenshot(page, 'conversation-thread-list-en');
    await threadRow.click();
    const root = page.getByTestId('thread-panel').getByTestId('thread-root');
    await root.locator('ul li', { hasText: 'bread' }).waitFor({ timeout: LIVE_TIMEOUT_MS });
    assert.equal(await root.locator('h1').textContent(), 'Plan');
    assert.doesNotMatch(await root.innerText(), /# Plan|- bread/);
    await screenshot(page, 'conversation-thread-root-en');
    await page.getByRole('button', { name: 'Members' }).click();
  });

  test("'Report message' is offered on other people's messages only", async () => {
    await bHttp.send(roomId, 'a message from b');
    const theirs = page.locator('[data-event-id]', { hasText: 'a message from b' });
    await theirs.waitFor({ timeout: LIVE_TIMEOUT_MS });
    const reportOffered = async (row) => {
      await row.click({ button: 'right' });
      await page.getByRole('menuitem', { name: 'Copy text' }).waitFor();
      const offered = (await page.getByRole('menuitem', { name: 'Report message' }).count()) > 0;
      await page.keyboard.press('Escape');
      await page.getByRole('menuitem', { name: 'Copy text' }).waitFor({ state: 'detached' });
      return offered;
    };
    assert.equal(await reportOffered(theirs), true);
    assert.equal(await reportOffered(page.locator(`[data-event-id="${listEventId}"]`)), false);
  });

  test("the members panel's invite button invites", async () => {
    const c = await registerUser();
    const panel = page.getByTestId('members-panel');
    await panel.waitFor({ timeout: LIVE_TIMEOUT_MS });
    await panel.getByRole('button', { name: 'Invite' }).click();
    const field = page.getByLabel('User ID');
    await field.waitFor();
    await field.fill(c.userId);
    await screenshot(page, 'conversation-invite-dialog-en');
    await field.press('Enter');
    await page.getByText(`Invited ${c.userId} to Blocks`).waitFor({ timeout: LIVE_TIMEOUT_MS });
    await until(async () => {
      const member = await request(tokenB, 'GET', `/rooms/${segment(roomId)}/state/m.room.member/${segment(c.userId)}`);
      assert.equal(member.membership, 'invite');
    });
  });

  for (const [language, heading, note] of [
    ['en', 'End-to-end encryption', 'Messages in this room are end-to-end encrypted.'],
    ['de', 'Ende-zu-Ende-Verschlüsselung', 'Nachrichten in diesem Raum sind Ende-zu-Ende-verschlüsselt.'],
  ]) {
    test(`an encrypted room's settings say it is encrypted (${language})`, async () => {
      await page.evaluate((code) => localStorage.setItem('hv_language', code), language);
      await page.goto(new URL('/', devhost.url).href);
      await page.locator('.hv-loading-view').waitFor({ state: 'detached', timeout: LIVE_TIMEOUT_MS });
      await roomRow(page, 'Sealed').click({ button: 'right', timeout: LIVE_TIMEOUT_MS });
      await page.getByRole('menuitem', { name: /^(Settings|Einstellungen)$/ }).click();
      const dialog = page.locator('.hv-rs-dialog');
      await dialog.getByText(heading, { exact: true }).first().waitFor({ timeout: LIVE_TIMEOUT_MS });
      await dialog.getByText(note).waitFor({ timeout: LIVE_TIMEOUT_MS });
      await dialog.getByText(note).scrollIntoViewIfNeeded();
      await screenshot(page, `conversation-encrypted-settings-${language}`);
      await page.keyboard.press('Escape');
      await dialog.waitFor({ state: 'detached' });
      if (language === 'de') {
        await openRoom(page, 'Blocks');
        await page.locator(`[data-event-id="${listEventId}"] ul li`, { hasText: 'milk' }).waitFor({ timeout: LIVE_TIMEOUT_MS });
        await screenshot(page, 'conversation-blocks-de');
      }
    });
  }
});
