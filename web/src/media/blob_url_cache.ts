/** Object addresses of downloaded media by cache key, least recently used first, so that what
 * the page shows again soon is not downloaded twice. The cache is bounded by count and by the
 * bytes its blobs hold: beyond either, the oldest entries that nothing on screen holds are
 * revoked, which lets the engine free their data (media of rows scrolled far away). */

export const BLOB_URL_LIMIT = 2_000;
export const BLOB_BYTES_LIMIT = 64 * 1024 * 1024;

interface Entry {
  blobUrl: string;
  mimeType: string;
  bytes: number;
}

const entries = new Map<string, Entry>();
/** How many views show each object address right now. */
const holders = new Map<string, number>();
let totalBytes = 0;

function revoke(url: string): void {
  try {
    URL.revokeObjectURL(url);
  } catch {
    // Already gone.
  }
}

function drop(key: string, entry: Entry, revokeUrl: boolean): void {
  entries.delete(key);
  totalBytes -= entry.bytes;
  if (revokeUrl) revoke(entry.blobUrl);
}

/** Revokes the oldest entries nobody holds until the cache is within its bounds. */
function trim(): void {
  if (entries.size <= BLOB_URL_LIMIT && totalBytes <= BLOB_BYTES_LIMIT) return;
  for (const [key, entry] of entries) {
    if (entries.size <= BLOB_URL_LIMIT && totalBytes <= BLOB_BYTES_LIMIT) return;
    if (!holders.has(entry.blobUrl)) drop(key, entry, true);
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

/** Keeps an object address of a blob of `bytes` bytes; an older one of the same key is revoked,
 * and the oldest entries nobody holds are revoked when the cache outgrows its bounds. */
export function rememberBlobUrl(key: string, blobUrl: string, mimeType: string, bytes = 0): void {
  const older = entries.get(key);
  if (older) drop(key, older, older.blobUrl !== blobUrl);
  entries.set(key, { blobUrl, mimeType, bytes });
  totalBytes += bytes;
  trim();
}

/** Marks the object address as shown until the answered release is called: it is not revoked
 * meanwhile, however far the cache has to shrink. */
export function holdBlobUrl(blobUrl: string): () => void {
  holders.set(blobUrl, (holders.get(blobUrl) ?? 0) + 1);
  let released = false;
  return () => {
    if (released) return;
    released = true;
    const count = (holders.get(blobUrl) ?? 1) - 1;
    if (count > 0) holders.set(blobUrl, count);
    else holders.delete(blobUrl);
    trim();
  };
}

export function forgetBlobUrl(key: string, revokeUrl = true): void {
  const entry = entries.get(key);
  if (entry) drop(key, entry, revokeUrl);
}

/** The bytes the cached blobs hold. */
export function cachedBlobBytes(): number {
  return totalBytes;
}

/** Revokes and forgets every object address. */
export function clearBlobUrls(): void {
  for (const entry of entries.values()) revoke(entry.blobUrl);
  entries.clear();
  totalBytes = 0;
}
