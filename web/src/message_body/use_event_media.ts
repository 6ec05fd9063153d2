/** The media of one message row: its picture (the thumbnail when there is one), loaded only
 * while the row is not covered, and the full file on demand. Encrypted files go through the
 * decrypted-media cache, plain ones through the authenticated loader. */
import { useCallback, useContext, useEffect, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';

import { errorText, useToast } from '../feedback';

import { useReconnects } from '../media/connection';
import { encryptedFileOf, loadDecryptedMedia, plainUrlOf } from '../media/decrypted_media';
import { fetchMxcBlobUrl } from '../media/mxc_loader';
import { MediaSourceContext, useHeldBlobUrl } from '../media/use_mxc_image';
import type { MediaInfo } from '../timeline/entry_types';

export interface EventMedia {
  mediaSrc: string | null;
  thumbnailSrc: string | null;
  isDecrypting: boolean;
  hasFailed: boolean;
  failure: unknown;
  requestFullRes(): Promise<string | null>;
}

type Load = (source: unknown, mimeType: string | null) => Promise<string | null>;

/** Loads a media source (plain or encrypted) to an object address; null without a client. */
export function useMediaLoader(): Load | null {
  const media = useContext(MediaSourceContext);
  if (!media) return null;
  return async (source, mimeType) => {
    const file = encryptedFileOf(source);
    if (file) return loadDecryptedMedia(media.client, file, mimeType);
    const url = plainUrlOf(source);
    return url ? fetchMxcBlobUrl(media.client, media.sniff, url) : null;
  };
}

/** `picture` asks for the row's display picture (the thumbnail, else the file); `full` for the
 * file itself (videos, audio, files). */
export function useEventMedia(info: MediaInfo | null, enabled: boolean, want: 'picture' | 'full', toastOnError = true): EventMedia {
  const { t } = useTranslation();
  const toast = useToast();
  const load = useMediaLoader();
  const loadRef = useLatest(load);
  const [state, setState] = useState<{ src: string | null; failure: unknown; done: boolean }>({ src: null, failure: null, done: false });
  const [fullSrc, setFullSrc] = useState<string | null>(null);
  const source = info ? (want === 'picture' && info.thumbnailSource ? info.thumbnailSource : info.source) : null;
  const sourceKey = JSON.stringify(source);
  const mimeType = want === 'picture' && info?.thumbnailSource ? null : (info?.mimetype ?? null);
  const available = !!load;
  // A load that failed is tried again once each time the connection comes back.
  const reconnects = useReconnects();
  const reconnectsRef = useLatest(reconnects);
  const failedAt = useRef<number | null>(null);
  const [attempt, setAttempt] = useState(0);
  useEffect(() => {
    if (failedAt.current === null || reconnects <= failedAt.current) return;
    failedAt.current = null;
    setAttempt((count) => count + 1);
  }, [reconnects]);

  useEffect(() => {
    if (!enabled || !available || source === null) return;
    let current = true;
    failedAt.current = null;
    setState({ src: null, failure: null, done: false });
    const fail = (failure: unknown) => {
      failedAt.current = reconnectsRef.current;
      setState({ src: null, failure, done: true });
    };
    loadRef
      .current!(source, mimeType ?? (want === 'picture' ? 'image/jpeg' : null))
      .then(
        (src) => {
          if (!current) return;
          if (src) setState({ src, failure: null, done: true });
          else fail(new Error('download failed'));
        },
        (failure) => {
          if (!current) return;
          fail(failure);
          if (toastOnError) toast.error(t('timeline.decryptFailed', { error: errorText(failure) }));
        },
      );
    return () => {
      current = false;
    };
    // The source is compared by its JSON text.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [enabled, available, sourceKey, mimeType, want, attempt]);

  const requestFullRes = useCallback(async () => {
    if (!info || !loadRef.current) return null;
    if (fullSrc) return fullSrc;
    try {
      const src = await loadRef.current(info.source, info.mimetype);
      setFullSrc(src);
      return src;
    } catch {
      return null;
    }
  }, [info, fullSrc, loadRef]);

  useHeldBlobUrl(state.src);
  useHeldBlobUrl(fullSrc);
  return {
    mediaSrc: fullSrc ?? state.src,
    thumbnailSrc: state.src,
    isDecrypting: enabled && !state.done,
    hasFailed: state.done && !state.src,
    failure: state.failure,
    requestFullRes,
  };
}

function useLatest<T>(value: T) {
  const [ref] = useState(() => ({ current: value }));
  ref.current = value;
  return ref;
}
