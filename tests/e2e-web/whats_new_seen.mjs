// The release notes open by themselves once per release and account; journeys that are not
// about them mark the newest release as seen before the account's frame opens, so that the
// dialog never covers what they test.
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const NOTES = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../web/src/user_settings/whats_new/notes');

/** The newest release the page ships notes for; null when it ships none. */
export function newestReleaseNotes() {
  const versions = fs
    .readdirSync(NOTES)
    .map((name) => /^(\d+\.\d+\.\d+)(?:\.[a-z]{2})?\.md$/.exec(name)?.[1])
    .filter(Boolean);
  // Numeric collation orders the dot-separated parts as numbers.
  versions.sort((a, b) => a.localeCompare(b, 'en', { numeric: true }));
  return versions.at(-1) ?? null;
}

/** The account's storage key of the seen release. */
export function whatsNewSeenKey(userId) {
  return `hv_whats_new_seen::${userId}`;
}

/** Runs in the page: stores `version` as the release the account has seen. */
export function storeSeenRelease({ key, version }) {
  localStorage.setItem(key, JSON.stringify(version));
}

/** What `storeSeenRelease` needs to mark the newest release seen for the user. */
export function seenReleaseOf(userId) {
  return { key: whatsNewSeenKey(userId), version: newestReleaseNotes() };
}

/** Marks the newest release seen for the user in a page of the dev host's origin. */
export async function markWhatsNewSeen(page, userId) {
  await page.evaluate(storeSeenRelease, seenReleaseOf(userId));
}
