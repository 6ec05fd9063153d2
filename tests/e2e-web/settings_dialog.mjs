// Opening the user settings dialog in a signed-in page, for the tests of its pages.

/** Opens the dialog through the global search (`label` is "User Settings" in the page's
 * language) and, when `tab` names one, that page; answers the dialog's locator once the page
 * shown has loaded. */
export async function openUserSettings(page, { label = 'User Settings', tab = null } = {}) {
  await page.keyboard.press('Control+k');
  await page.locator('.hv-global-search input').fill(label);
  await page.keyboard.press('Enter');
  const dialog = page.locator('.hv-us-dialog');
  await dialog.waitFor();
  if (tab) await dialog.getByRole('tab', { name: tab, exact: true }).click();
  await dialog.locator('.hv-us-loading').waitFor({ state: 'detached' });
  return dialog;
}
