/** Object addresses of downloaded media by cache key, least recently used first, so nothing is
 * downloaded twice while the page lives. */

export const BLOB_URL_LIMIT = 2_000;

interface Entry {
  blobUrl: string;
  mimeType: string;
}

const entries = new Map<string, Entry>();

function revoke(url: string): void {
  try {
    URL.revokeObjectURL(url);
  } catch {
    // Already gone.
  }
}

/** The object address under the key; a hit becomes the newest entry. */
export function getCachedBlobUrl(key: string): string | null {
  const entry = entries.get(key);
  if (!entry) return null;
  entries.delete(key);
  entries.set(key, entry);
  return entry.blobUrl;
}

/** Keeps an object address; an older one of the same key is revoked, and when the map is full
 * the oldest entry is revoked and dropped first. */
export function rememberBlobUrl(key: string, blobUrl: string, mimeType: string): void {
  const older = entries.get(key);
  if (older) {
    entries.delete(key);
    if (older.blobUrl !== blobUrl) revoke(older.blobUrl);
  } else if (entries.size >= BLOB_URL_LIMIT) {
    const [oldestKey, oldest] = entries.entries().next().value as [string, Entry];
    entries.delete(oldestKey);
    revoke(oldest.blobUrl);
  }
  entries.set(key, { blobUrl, mimeType });
}

export function forgetBlobUrl(key: string, revokeUrl = true): void {
  const entry = entries.get(key);
  if (!entry) return;
  entries.delete(key);
  if (revokeUrl) revoke(entry.blobUrl);
}

/** Revokes and forgets every object address. */
export function clearBlobUrls(): void {
  for (const entry of entries.values()) revoke(entry.blobUrl);
  entries.clear();
}
