import { createContext, useCallback, useContext, useEffect, useState } from 'react';

import { forgetBlobUrl, getCachedBlobUrl, holdBlobUrl } from './blob_url_cache';
import { fetchMxcBlobUrl, mediaAddressKey, type MediaClient, type MediaSize, type SniffMimeType } from './mxc_loader';

/** Where views get their media from: the signed-in client and the type sniffer. Null while no
 * client is open; images then show their placeholders. */
export interface MediaSource {
  client: MediaClient;
  sniff: SniffMimeType;
}

export const MediaSourceContext = createContext<MediaSource | null>(null);

/** Keeps a shown object address from being revoked while the view shows it. */
export function useHeldBlobUrl(url: string | null | undefined): void {
  useEffect(() => (url?.startsWith('blob:') ? holdBlobUrl(url) : undefined), [url]);
}

/** The object address of an `mxc://` image (immediately when cached) and a refetch that forgets
 * it and loads it again, for an image that fails to display. */
export function useMxcImage(uri: string | null | undefined, size: MediaSize = {}) {
  const source = useContext(MediaSourceContext);
  const { width, height, method } = size;
  const key = uri ? mediaAddressKey(uri, { width, height, method }) : null;
  const [src, setSrc] = useState<string | null>(() => (key ? getCachedBlobUrl(key) : null));
  const [generation, setGeneration] = useState(0);

  useEffect(() => {
    if (!uri || !source) {
      setSrc(null);
      return;
    }
    let current = true;
    fetchMxcBlobUrl(source.client, source.sniff, uri, { width, height, method }).then((url) => {
      if (current) setSrc(url);
    });
    return () => {
      current = false;
    };
  }, [uri, source, width, height, method, generation]);

  const refetch = useCallback(() => {
    if (key && uri) {
      // The image may have come from the full download's entry; it failed, so drop both.
      forgetBlobUrl(key);
      forgetBlobUrl(mediaAddressKey(uri));
    }
    setSrc(null);
    setGeneration((value) => value + 1);
  }, [key, uri]);

  useHeldBlobUrl(src);
  return { src, refetch };
}
