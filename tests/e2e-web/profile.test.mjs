// The user profile popup against the run's throwaway homeserver, in Chromium through the dev
// host, with users A and B each in a browser of their own: A sees B's presence and custom status
// in the members list and in B's card; A gives themself an avatar from their own card, B sees it
// in the members list, and A removes it again; a banner A sets shows on A's card in B's window.
// Screenshots of the cards and the viewer in English and German.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { screenshot } from './devhost.mjs';
import { accessToken, request } from './matrix_user.mjs';
import { openMembers, rowOf } from './members_panel.mjs';
import { png } from './raw_user.mjs';
import { waitForHome } from './sign_in.mjs';
import { twoUsersInARoom } from './two_users.mjs';
import { LIVE_TIMEOUT_MS, until } from './until.mjs';

const STATUS = 'On the night shift';

/** Reloads the page in `language` and opens the card of `userId` from the members list again. */
async function reopenCardIn(page, language, user, roomId, cardOf) {
  await page.evaluate((code) => localStorage.setItem('hv_language', code), language);
  await page.reload();
  await waitForHome(page, user.userId);
  await openMembers(page, roomId, language === 'de' ? 'Mitglieder' : 'Members');
  await rowOf(page, cardOf).click();
}

describe('user profile popup on the dev host', { timeout: 600_000 }, () => {
  let users;
  let pageA;
  let pageB;
  let a;
  let b;
  let roomId;
  let tokenB;

  before(async () => {
    users = await twoUsersInARoom('Lighthouse');
    ({ a, b, roomId, pageA, pageB } = users);
    tokenB = await accessToken(b);
  });

  after(async () => {
    await users?.close();
  });

  test('B\'s presence and custom status show in the members list and in B\'s card', async () => {
    // B's window publishes B as online once it has probed the server; the status is set after
    // that so that the probe does not clear it.
    await pageB.locator('.hv-user-panel .hv-presence-dot').waitFor({ timeout: LIVE_TIMEOUT_MS });
    await request(tokenB, 'PUT', `/presence/${encodeURIComponent(b.userId)}/status`, { presence: 'online', status_msg: STATUS });

    await openMembers(pageA, roomId);
    const row = rowOf(pageA, b.userId);
    await row.locator('.hv-presence-online').waitFor({ timeout: LIVE_TIMEOUT_MS });
    assert.equal(await row.locator('.hv-member-status').innerText(), STATUS);
    // The own row shows the own choice, online by default.
    await rowOf(pageA, a.userId).locator('.hv-presence-online').waitFor();

    await row.click();
    const popup = pageA.getByTestId('profile-popup');
    await popup.locator('[data-testid="profile-avatar"] .hv-presence-online').waitFor();
    assert.equal(await popup.getByTestId('profile-status').innerText(), STATUS);
    assert.equal(await popup.getByTestId('profile-status').getAttribute('title'), STATUS);
    for (const language of ['en', 'de']) {
      if (language === 'de') {
        await reopenCardIn(pageA, 'de', a, roomId, b.userId);
        await popup.getByTestId('profile-status').waitFor({ timeout: LIVE_TIMEOUT_MS });
      }
      await screenshot(pageA, `profile-presence-${language}`);
    }
    await pageA.evaluate(() => localStorage.setItem('hv_language', 'en'));
    await pageA.reload();
    await waitForHome(pageA, a.userId);
  });

  test('A sets an avatar from the own card, B sees it, and A removes it again', async () => {
    await openMembers(pageA, roomId);
    await openMembers(pageB, roomId);
    await rowOf(pageA, a.userId).click();
    const popup = pageA.getByTestId('profile-popup');
    const ownAvatar = popup.getByTestId('profile-avatar');
    // Without an avatar the own avatar opens the file chooser at once.
    const [chooser] = await Promise.all([pageA.waitForEvent('filechooser'), ownAvatar.locator('.hv-avatar').click()]);
    await chooser.setFiles({ name: 'harbour.png', mimeType: 'image/png', buffer: png(48, 48) });
    await ownAvatar.locator('img.hv-avatar-image').waitFor({ timeout: LIVE_TIMEOUT_MS });
    await rowOf(pageB, a.userId).locator('img.hv-avatar-image').waitFor({ timeout: LIVE_TIMEOUT_MS });
    assert.match(await rowOf(pageB, a.userId).locator('img.hv-avatar-image').getAttribute('src'), /^blob:/);

    // With an avatar it opens the viewer, which offers Replace and Remove on the own card.
    for (const language of ['en', 'de']) {
      if (language === 'de') await reopenCardIn(pageA, 'de', a, roomId, a.userId);
      await screenshot(pageA, `profile-own-${language}`);
      await ownAvatar.locator('.hv-avatar').click();
      await pageA.locator('.hv-lightbox .hv-lightbox-image').waitFor({ timeout: LIVE_TIMEOUT_MS });
      await screenshot(pageA, `profile-own-viewer-${language}`);
      if (language === 'en') {
        await pageA.keyboard.press('Escape');
        await pageA.locator('.hv-lightbox').waitFor({ state: 'detached' });
      }
    }
    await pageA.locator('.hv-lightbox').getByRole('button', { name: 'Entfernen' }).click();
    await pageA.locator('.hv-dialog').getByRole('button', { name: 'Entfernen' }).click();
    await pageA.locator('.hv-lightbox').waitFor({ state: 'detached' });
    await until(async () => assert.equal(await rowOf(pageB, a.userId).locator('img.hv-avatar-image').count(), 0));
    const profile = await request(tokenB, 'GET', `/profile/${encodeURIComponent(a.userId)}`);
    assert.equal(profile.avatar_url, undefined);
    await pageA.evaluate(() => localStorage.setItem('hv_language', 'en'));
    await pageA.reload();
    await waitForHome(pageA, a.userId);
  });

  test('A sets a banner from the own card and B sees it on A\'s card', async () => {
    await openMembers(pageA, roomId);
    await rowOf(pageA, a.userId).click();
    const cover = pageA.getByTestId('profile-popup').getByTestId('profile-cover');
    const [chooser] = await Promise.all([pageA.waitForEvent('filechooser'), cover.click()]);
    await chooser.setFiles({ name: 'dunes.png', mimeType: 'image/png', buffer: png(320, 104) });
    await cover.locator('img.hv-profile-banner').waitFor({ timeout: LIVE_TIMEOUT_MS });
    await screenshot(pageA, 'profile-own-banner-en');

    await rowOf(pageB, a.userId).click();
    const seen = pageB.getByTestId('profile-popup').getByTestId('profile-cover');
    await seen.locator('img.hv-profile-banner').waitFor({ timeout: LIVE_TIMEOUT_MS });
    // Another user's cover changes nothing.
    assert.equal(await seen.getAttribute('role'), null);
    await screenshot(pageB, 'profile-banner-seen-en');
  });
});
