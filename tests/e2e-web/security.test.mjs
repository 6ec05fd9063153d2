// The security screens in Chromium through the dev host, each side on a dev host of its own:
// a second sign-in of an account meets the verify-this-session gate and verifies by emoji with
// the first sign-in (both compare the same emojis and confirm); one user verifies another from
// the profile popup, after a first try that ends on "They don't match"; when the verified user's
// identity is then reset, the room warns and the warning's button withdraws the verification.
// In the pair of users B reads the page in German, so every screen is shot in both languages.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { enterDevHost, openBrowser, screenshot, startDevHost } from './devhost.mjs';
import { homeserver, registerUser } from './homeserver.mjs';
import { resetCrossSigning } from './identity_reset.mjs';
import { accessToken, request } from './matrix_user.mjs';
import { openMembers, rowOf } from './members_panel.mjs';
import { signIn, signInOnDevHost, waitForHome } from './sign_in.mjs';
import { LIVE_TIMEOUT_MS, until } from './until.mjs';

const statusOf = (page) => page.evaluate(() => document.documentElement.getAttribute('data-security-status'));

async function waitForStatus(page, status) {
  await page.waitForFunction(
    (wanted) => document.documentElement.getAttribute('data-security-status') === wanted,
    status,
    { timeout: LIVE_TIMEOUT_MS },
  );
}

/** The emojis the dialog shows, each symbol with its name. */
async function emojisIn(page) {
  const list = page.getByTestId('verification-emojis');
  await list.waitFor({ timeout: LIVE_TIMEOUT_MS });
  return list.locator('.hv-verify-emoji-symbol').allTextContents();
}

const dialogOf = (page) => page.locator('.hv-verify-dialog');

async function setLanguage(page, code) {
  await page.evaluate((language) => localStorage.setItem('hv_language', language), code);
}

describe('the security screens on the dev host', { timeout: 900_000 }, () => {
  const devhosts = [];
  const browsers = [];
  const open = async () => {
    const [devhost, browser] = await Promise.all([startDevHost({ testClass: false }), openBrowser()]);
    devhosts.push(devhost);
    browsers.push(browser);
    return { devhost, page: browser.page };
  };
  after(async () => {
    for (const browser of browsers) await browser.close();
    for (const devhost of devhosts) await devhost.stop();
  });

  test('a second sign-in meets the gate and verifies by emoji with the first', async () => {
    const a = await registerUser();
    const one = await open();
    const two = await open();
    await signInOnDevHost(one.page, one.devhost, a);
    await waitForStatus(one.page, 'verified');

    await enterDevHost(two.page, two.devhost);
    await two.page.waitForURL((url) => url.pathname === '/welcome');
    await signIn(two.page, homeserver().base_url, a);
    await waitForHome(two.page, a.userId, { keepGate: true });
    const gate = two.page.getByTestId('verify-gate');
    await gate.waitFor({ timeout: LIVE_TIMEOUT_MS });
    assert.equal(await gate.getAttribute('data-gate'), 'verify');
    await gate.getByRole('button', { name: 'Use another session' }).waitFor();
    // The gate is the way on while it shows: the title bar has no reminder of its own.
    assert.equal(await two.page.getByTestId('security-shortcut').count(), 0);
    await screenshot(two.page, 'security-gate-en');

    // The skip asks first, with cancel as the safe default; cancelling keeps the gate.
    await gate.getByRole('button', { name: 'Skip for now' }).click();
    const skipConfirm = two.page.getByRole('dialog', { name: 'Skip verification?' });
    await skipConfirm.waitFor();
    await screenshot(two.page, 'security-gate-skip-en');
    await skipConfirm.getByRole('button', { name: 'Cancel' }).click();
    await gate.waitFor();

    // A first try ends on "They don't match", pressed on the first session.
    const banner = one.page.getByTestId('verification-banner');
    const request = async () => {
      await gate.getByRole('button', { name: 'Use another session' }).click();
      await dialogOf(two.page).getByText('Waiting for your other session...').waitFor({ timeout: LIVE_TIMEOUT_MS });
      await banner.getByText('A new sign-in of your account asks to be verified.').waitFor({ timeout: LIVE_TIMEOUT_MS });
    };
    await request();
    await screenshot(two.page, 'security-emoji-waiting-self-en');
    await screenshot(one.page, 'security-banner-self-en');
    await banner.getByRole('button', { name: 'Accept' }).click();
    assert.deepEqual(await emojisIn(two.page), await emojisIn(one.page));
    await dialogOf(one.page).getByRole('button', { name: "They don't match" }).click();
    await dialogOf(two.page).getByText('Verification cancelled').waitFor({ timeout: LIVE_TIMEOUT_MS });
    await screenshot(two.page, 'security-emoji-cancelled-en');
    await dialogOf(one.page).getByRole('button', { name: 'Done' }).click();
    await dialogOf(two.page).getByRole('button', { name: 'Done' }).click();

    await request();
    await banner.getByRole('button', { name: 'Accept' }).click();
    const [emojisOne, emojisTwo] = await Promise.all([emojisIn(one.page), emojisIn(two.page)]);
    assert.equal(emojisOne.length, 7);
    assert.deepEqual(emojisTwo, emojisOne);
    await screenshot(two.page, 'security-emoji-compare-self-en');

    await dialogOf(one.page).getByRole('button', { name: 'They match' }).click();
    await dialogOf(one.page).getByText('Waiting for your other session...').waitFor();
    await screenshot(one.page, 'security-emoji-confirmed-en');
    await dialogOf(two.page).getByRole('button', { name: 'They match' }).click();
    await dialogOf(one.page).getByText('Verification complete').waitFor({ timeout: LIVE_TIMEOUT_MS });
    await dialogOf(two.page).getByText('Both sessions are now verified.').waitFor({ timeout: LIVE_TIMEOUT_MS });
    await screenshot(two.page, 'security-emoji-done-self-en');

    // The new session is verified: its gate and the title bar's reminder are gone.
    await waitForStatus(two.page, 'verified');
    await dialogOf(two.page).getByRole('button', { name: 'Done' }).click();
    await gate.waitFor({ state: 'detached' });
    assert.equal(await two.page.getByTestId('security-shortcut').count(), 0);
    await dialogOf(one.page).getByRole('button', { name: 'Done' }).click();
    assert.equal(await statusOf(one.page), 'verified');
  });

  describe('two users in an encrypted direct chat', () => {
    let a;
    let b;
    let roomId;
    let pageA;
    let pageB;
    /** B's second sign-in, left at its gate. */
    let pageLater;
    before(async () => {
      [a, b] = await Promise.all([registerUser(), registerUser()]);
      const bToken = await accessToken(b);
      ({ room_id: roomId } = await request(bToken, 'POST', '/createRoom', {
        name: 'Trust',
        is_direct: true,
        preset: 'private_chat',
        invite: [a.userId],
        initial_state: [{ type: 'm.room.encryption', state_key: '', content: { algorithm: 'm.megolm.v1.aes-sha2' } }],
      }));
      const aToken = await accessToken(a);
      await request(aToken, 'POST', `/join/${encodeURIComponent(roomId)}`, {});
      // The room is A's direct chat with B: the request to verify B is sent into it.
      await request(aToken, 'PUT', `/user/${encodeURIComponent(a.userId)}/account_data/m.direct`, { [b.userId]: [roomId] });
      const [sideA, sideB] = await Promise.all([open(), open()]);
      ({ page: pageA } = sideA);
      ({ page: pageB } = sideB);
      await signInOnDevHost(pageA, sideA.devhost, a);
      await signInOnDevHost(pageB, sideB.devhost, b);
      await setLanguage(pageB, 'de');
      await pageB.reload();
      await waitForHome(pageB, b.userId);
      await Promise.all([waitForStatus(pageA, 'verified'), waitForStatus(pageB, 'verified')]);

      // B's second sign-in meets the gate in German (the language follows the account).
      ({ page: pageLater } = await open());
      await signInOnDevHost(pageLater, devhosts.at(-1), b, { keepGate: true });
      const gate = pageLater.getByTestId('verify-gate');
      await gate.getByRole('button', { name: 'Andere Sitzung verwenden' }).waitFor({ timeout: LIVE_TIMEOUT_MS });
      await screenshot(pageLater, 'security-gate-de');
    });

    /** A opens B's card in the room and asks to verify B; B sees the banner and accepts. */
    async function startVerification() {
      // The direct chats, the rail's second entry.
      await pageA.locator('.hv-space-rail .hv-rail-button').nth(1).click();
      await openMembers(pageA, roomId);
      await rowOf(pageA, b.userId).click();
      const popup = pageA.getByTestId('profile-popup');
      const verify = popup.getByRole('button', { name: 'Verify user' });
      await verify.waitFor({ timeout: LIVE_TIMEOUT_MS });
      await verify.click();
      await popup.waitFor({ state: 'detached' });
      await dialogOf(pageA).getByText(`Waiting for ${b.userId}...`).waitFor({ timeout: LIVE_TIMEOUT_MS });
      const banner = pageB.getByTestId('verification-banner');
      await banner.getByText(`${a.userId} möchte dich verifizieren.`).waitFor({ timeout: LIVE_TIMEOUT_MS });
      return banner;
    }

    test('a user verified from the profile popup', async () => {
      const banner = await startVerification();
      // B's other session, at its gate, shows the request too, until this one takes it.
      const bannerLater = pageLater.getByTestId('verification-banner');
      await bannerLater.waitFor({ timeout: LIVE_TIMEOUT_MS });
      await screenshot(pageA, 'security-emoji-waiting-user-en');
      await screenshot(pageB, 'security-banner-user-de');
      await banner.getByRole('button', { name: 'Annehmen' }).click();
      await bannerLater.waitFor({ state: 'detached', timeout: LIVE_TIMEOUT_MS });
      const [emojisA, emojisB] = await Promise.all([emojisIn(pageA), emojisIn(pageB)]);
      assert.deepEqual(emojisB, emojisA);
      await screenshot(pageA, 'security-emoji-compare-user-en');
      await screenshot(pageB, 'security-emoji-compare-user-de');
      await dialogOf(pageA).getByRole('button', { name: 'They match' }).click();
      await dialogOf(pageB).getByRole('button', { name: 'Sie stimmen überein' }).click();
      await dialogOf(pageA).getByText(`${b.userId} is now verified.`).waitFor({ timeout: LIVE_TIMEOUT_MS });
      await dialogOf(pageB).getByText(`${a.userId} ist jetzt verifiziert.`).waitFor({ timeout: LIVE_TIMEOUT_MS });
      await screenshot(pageA, 'security-emoji-done-user-en');
      await screenshot(pageB, 'security-emoji-done-user-de');
      await dialogOf(pageA).getByRole('button', { name: 'Done' }).click();
      await dialogOf(pageB).getByRole('button', { name: 'Fertig' }).click();

      // The card now says verified and offers no verification.
      await until(async () => {
        await rowOf(pageA, b.userId).click();
        const popup = pageA.getByTestId('profile-popup');
        await popup.getByText('Verified', { exact: true }).waitFor({ timeout: 2000 });
        assert.equal(await popup.getByRole('button', { name: 'Verify user' }).count(), 0);
      });
      await screenshot(pageA, 'security-profile-verified-en');
      await pageA.keyboard.press('Escape');
    });

    test("B's second sign-in asks B's first one, which says the emojis don't match", async () => {
      await pageLater.getByTestId('verify-gate').getByRole('button', { name: 'Andere Sitzung verwenden' }).click();
      const banner = pageB.getByTestId('verification-banner');
      await banner.getByText('Eine neue Anmeldung deines Kontos möchte verifiziert werden.').waitFor({ timeout: LIVE_TIMEOUT_MS });
      await screenshot(pageB, 'security-banner-self-de');
      await banner.getByRole('button', { name: 'Annehmen' }).click();
      assert.deepEqual(await emojisIn(pageB), await emojisIn(pageLater));
      await screenshot(pageLater, 'security-emoji-compare-self-de');
      await dialogOf(pageB).getByRole('button', { name: 'Sie stimmen nicht überein' }).click();
      await dialogOf(pageLater).getByText('Verifizierung abgebrochen').waitFor({ timeout: LIVE_TIMEOUT_MS });
      await screenshot(pageLater, 'security-emoji-cancelled-de');
      await dialogOf(pageB).getByRole('button', { name: 'Fertig' }).click();
      await dialogOf(pageLater).getByRole('button', { name: 'Fertig' }).click();

      // Skipped, the gate leaves for good and the title bar reminds of the verification, which
      // leads to the sessions.
      const gate = pageLater.getByTestId('verify-gate');
      await gate.getByRole('button', { name: 'Vorerst überspringen' }).click();
      await pageLater.getByRole('dialog', { name: 'Verifizierung überspringen?' }).getByRole('button', { name: 'Überspringen' }).click();
      await gate.waitFor({ state: 'detached' });
      const shortcut = pageLater.getByTestId('security-shortcut');
      assert.equal(await shortcut.textContent(), 'Diese Sitzung verifizieren');
      await screenshot(pageLater, 'security-shortcut-de');
      await shortcut.click();
      await pageLater.locator('.hv-us-dialog').getByRole('heading', { name: 'Sitzungen', exact: true }).waitFor();
      await pageLater.reload();
      await waitForHome(pageLater, b.userId, { keepGate: true });
      await waitForStatus(pageLater, 'unverified');
      assert.equal(await gate.count(), 0);
    });

    test("a verified user's reset identity warns in the room until the verification is withdrawn", async () => {
      await pageA.locator(`.hv-room-list [role="option"][data-room-id="${roomId}"]`).waitFor();
      await resetCrossSigning(b);
      const warning = pageA.getByTestId('identity-banner');
      await warning.waitFor({ timeout: LIVE_TIMEOUT_MS * 2 });
      await warning.getByText(/verified identity was reset/).waitFor();
      await screenshot(pageA, 'security-identity-warning-en');

      // B's own session lost its identity's trust: with no other verified session and no
      // recovery key, its gate offers only the reset.
      await until(async () => assert.equal(await pageB.getByTestId('verify-gate').getAttribute('data-gate', { timeout: 1000 }), 'no-way'));
      await screenshot(pageB, 'security-gate-no-way-de');

      await warning.getByRole('button', { name: 'Withdraw verification' }).click();
      // What remains after the withdrawal is at most the plain notice of a reset, with its OK.
      await until(async () => {
        if ((await warning.count()) === 0) return;
        await warning.getByRole('button', { name: 'OK' }).click({ timeout: 1000 });
        assert.equal(await warning.count(), 0);
      });
    });
  });
});
