/** Encrypted attachments as object addresses: from memory, else from the sealed store, else
 * downloaded and decrypted by the core (at most 30 seconds), then kept in both. */
import { clearBlobUrls, getCachedBlobUrl, rememberBlobUrl } from './blob_url_cache';
import { closeDatabase, mediaCacheKey, readDecryptedMedia, storeDecryptedMedia } from './decrypted_media_store';
import { inlineMediaType } from './inline_media_type';
import type { MediaClient } from './mxc_loader';

export const MEDIA_DOWNLOAD_LIMIT_MS = 30_000;

export interface EncryptedFile {
  url: string;
  iv: string;
  [field: string]: unknown;
}

/** The encrypted file of a media source (`{file: …}`), or null for a plain one. */
export function encryptedFileOf(source: unknown): EncryptedFile | null {
  const file = (source as { file?: unknown } | null)?.file as Partial<EncryptedFile> | undefined;
  return file && typeof file.url === 'string' && typeof file.iv === 'string' ? (file as EncryptedFile) : null;
}

/** The plain `mxc://` address of a media source (`{url: …}`), or null. */
export function plainUrlOf(source: unknown): string | null {
  const url = (source as { url?: unknown } | null)?.url;
  return typeof url === 'string' ? url : null;
}

export class MediaTimeoutError extends Error {
  constructor() {
    super('Media download timed out');
  }
}

function withinLimit<T>(work: Promise<T>, limitMs: number): Promise<T> {
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new MediaTimeoutError()), limitMs);
    work.then(
      (value) => {
        clearTimeout(timer);
        resolve(value);
      },
      (error) => {
        clearTimeout(timer);
        reject(error);
      },
    );
  });
}

const pending = new Map<string, Promise<string>>();

/** The object address of a decrypted attachment; rejects when the download fails or takes
 * longer than the limit. */
export function loadDecryptedMedia(
  client: MediaClient,
  file: EncryptedFile,
  mimeType: string | null,
  limitMs = MEDIA_DOWNLOAD_LIMIT_MS,
): Promise<string> {
  const key = mediaCacheKey(file.url, file.iv);
  const cached = getCachedBlobUrl(key);
  if (cached) return Promise.resolve(cached);
  const running = pending.get(key);
  if (running) return running;
  const load = (async () => {
    const stored = await readDecryptedMedia(key);
    if (stored) {
      const url = URL.createObjectURL(new Blob([stored.data], { type: stored.mimeType }));
      rememberBlobUrl(key, url, stored.mimeType, stored.data.byteLength);
      return url;
    }
    const bytes = await withinLimit(client.media({ file }), limitMs);
    const type = inlineMediaType(mimeType);
    void storeDecryptedMedia(key, bytes as Uint8Array<ArrayBuffer>, type);
    const url = URL.createObjectURL(new Blob([bytes as Uint8Array<ArrayBuffer>], { type }));
    rememberBlobUrl(key, url, type, bytes.byteLength);
    return url;
  })();
  pending.set(key, load);
  void load.finally(() => pending.delete(key)).catch(() => {});
  return load;
}

/** Revokes every object address and closes the open store. */
export async function clearMediaCache(): Promise<void> {
  clearBlobUrls();
  await closeDatabase();
}
