// The user settings dialog in Chromium through the dev host: opened from the global search's
// "User Settings", its pages listed in order with their dividers, a page chosen from the list,
// and on a narrow window the list first and a page with a back button. Screenshots in English
// and German.
import assert from 'node:assert/strict';
import { before, describe, test } from 'node:test';

import { screenshot, useDevHostPage } from './devhost.mjs';
import { registerUser } from './homeserver.mjs';
import { openUserSettings } from './settings_dialog.mjs';
import { signInOnDevHost, waitForHome } from './sign_in.mjs';

const PAGES_EN = [
  'Account',
  'Privacy',
  'Emojis & Stickers',
  'Notifications',
  'Appearance',
  'Accessibility',
  'Keybinds',
  'Language',
  'Sessions',
  'Encryption',
  'Developer',
  'About',
];

describe('user settings dialog on the dev host', { timeout: 300_000 }, () => {
  let devhost;
  let page;
  let user;
  useDevHostPage((started) => ({ devhost, page } = started));

  before(async () => {
    user = await registerUser();
    await signInOnDevHost(page, devhost, user);
  });

  test('opens from the global search at the account page and moves between pages', async () => {
    const dialog = await openUserSettings(page);
    const tabs = dialog.getByRole('tab');
    assert.deepEqual(await tabs.allInnerTexts(), PAGES_EN);
    assert.equal(await dialog.getByRole('tab', { selected: true }).innerText(), 'Account');
    assert.equal(await dialog.getByRole('separator').count(), 2);
    await dialog.getByRole('tab', { name: 'Privacy' }).click();
    await dialog.getByRole('tabpanel', { name: 'Privacy' }).waitFor();
    await dialog.locator('.hv-us-loading').waitFor({ state: 'detached' });
    await screenshot(page, 'user-settings-en');
    await page.keyboard.press('Escape');
    await dialog.waitFor({ state: 'detached' });
  });

  test('on a narrow window shows the list first, then a page with a way back', async () => {
    await page.evaluate(() => localStorage.setItem('hv_language', 'de'));
    await page.reload();
    await waitForHome(page, user.userId);
    await page.setViewportSize({ width: 600, height: 800 });
    try {
      const dialog = await openUserSettings(page, { label: 'Benutzereinstellungen' });
      await dialog.getByRole('tab', { name: 'Darstellung' }).waitFor();
      assert.equal(await dialog.getByRole('tabpanel').count(), 0, 'no page beside the list');
      await dialog.getByRole('tab', { name: 'Darstellung' }).click();
      await dialog.getByRole('tabpanel', { name: 'Darstellung' }).waitFor();
      assert.equal(await dialog.getByRole('tab').count(), 0, 'the page replaced the list');
      await dialog.locator('.hv-us-loading').waitFor({ state: 'detached' });
      await screenshot(page, 'user-settings-narrow-de');
      await dialog.getByRole('button', { name: 'Zurück' }).click();
      await dialog.getByRole('tab', { name: 'Konto' }).waitFor();
    } finally {
      await page.setViewportSize({ width: 1280, height: 820 });
    }
  });
});
