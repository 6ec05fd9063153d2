// The members panel of a room, for journeys that look at other users' names, avatars and status.
import { LIVE_TIMEOUT_MS } from './until.mjs';

/** Opens the room from the room list and its members panel (`membersLabel` in the page's
 * language), up to the first member row. */
export async function openMembers(page, roomId, membersLabel = 'Members') {
  // The open room's row takes no click.
  const row = page.locator(`.hv-room-list [role="option"][data-room-id="${roomId}"]`);
  await row.waitFor({ timeout: LIVE_TIMEOUT_MS });
  if ((await row.getAttribute('aria-selected')) !== 'true') await row.click();
  await page.locator('.hv-timeline').waitFor({ timeout: LIVE_TIMEOUT_MS });
  // The panel stays open across rooms and reloads: open it only when its button is not pressed.
  const toggle = page.getByRole('button', { name: membersLabel, exact: true });
  if ((await toggle.getAttribute('aria-pressed')) !== 'true') await toggle.click();
  await page.getByTestId('members-list').locator('.hv-member-row').first().waitFor({ timeout: LIVE_TIMEOUT_MS });
}

/** The row of a user in the open members panel. */
export const rowOf = (page, userId) => page.getByTestId('members-list').locator(`[data-user-id="${userId}"]`);
