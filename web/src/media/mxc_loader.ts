import { getCachedBlobUrl, rememberBlobUrl } from './blob_url_cache';
import { inlineMediaType } from './inline_media_type';

export type ResizeMethod = 'scale' | 'crop';

export interface MediaSize {
  width?: number;
  height?: number;
  method?: ResizeMethod;
}

/** What the loader needs of a client: the two authenticated downloads. */
export interface MediaClient {
  media(source: { url: string } | { file: unknown }, width?: number | null, height?: number | null): Promise<Uint8Array>;
  thumbnail(url: string, width: number, height: number, crop?: boolean | null): Promise<Uint8Array>;
}

/** Reads the media type from the first bytes; null when unknown. */
export type SniffMimeType = (head: Uint8Array) => Promise<unknown>;

export interface LoaderOptions {
  retries?: number;
  sleep?: (ms: number) => Promise<void>;
  makeObjectUrl?: (blob: Blob) => string;
}

/** "mxc:" and the address for the full download; with ":", width "x" height ":" and the resize
 * method for a thumbnail. */
export function mediaAddressKey(uri: string, size: MediaSize = {}): string {
  const full = `mxc:${uri}`;
  if (size.width === undefined && size.height === undefined) return full;
  return `${full}:${size.width ?? ''}x${size.height ?? ''}:${size.method ?? 'scale'}`;
}

const pending = new Map<string, Promise<string | null>>();
const wait = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

async function download(client: MediaClient, uri: string, size: MediaSize): Promise<Uint8Array> {
  if (size.width === undefined && size.height === undefined) return client.media({ url: uri });
  const width = size.width ?? size.height!;
  const height = size.height ?? size.width!;
  return client.thumbnail(uri, width, height, size.method === 'crop');
}

async function sniffed(sniff: SniffMimeType, bytes: Uint8Array): Promise<string | null> {
  try {
    const type = await sniff(bytes.slice(0, 32));
    return typeof type === 'string' ? type : null;
  } catch {
    return null;
  }
}

/** An object address for an `mxc://` address (a thumbnail when a size is given), from the cache
 * when it is there (a full download serves every size), sharing a download already running
 * for the same key, else downloaded with up to `retries` further attempts, waiting 500 ms and
 * then 1,000 ms between them. Null for other addresses and after the last failure. */
export function fetchMxcBlobUrl(
  client: MediaClient,
  sniff: SniffMimeType,
  uri: string,
  size: MediaSize = {},
  options: LoaderOptions = {},
): Promise<string | null> {
  if (!uri.startsWith('mxc://')) return Promise.resolve(null);
  const key = mediaAddressKey(uri, size);
  const cached = getCachedBlobUrl(key) ?? (key !== mediaAddressKey(uri) ? getCachedBlobUrl(mediaAddressKey(uri)) : null);
  if (cached) return Promise.resolve(cached);
  const running = pending.get(key);
  if (running) return running;

  const { retries = 2, sleep = wait, makeObjectUrl = (blob) => URL.createObjectURL(blob) } = options;
  const load = (async () => {
    for (let attempt = 0; attempt <= retries; attempt++) {
      if (attempt > 0) await sleep(500 * attempt);
      try {
        const bytes = await download(client, uri, size);
        const type = inlineMediaType(await sniffed(sniff, bytes));
        const url = makeObjectUrl(new Blob([bytes as Uint8Array<ArrayBuffer>], { type }));
        rememberBlobUrl(key, url, type, bytes.byteLength);
        return url;
      } catch {
        // Try again, or give up after the last attempt.
      }
    }
    return null;
  })();
  pending.set(key, load);
  void load.finally(() => pending.delete(key));
  return load;
}
