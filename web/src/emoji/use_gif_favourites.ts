/** The favourite GIFs: the synced list, changed at once on a toggle and written back; a failed
 * write brings the previous list back. The older local list is merged in once per account. */
import { useEffect, useRef, useState } from 'react';

import { useAccountData } from '../hooks/live_values';
import { useOptionalClient } from '../hooks/use_client';
import { GIF_FAVOURITES_TYPE, LEGACY_GIF_FAVOURITES_KEY, legacyFavourites, mergeFavourites, readFavourites, toggleFavourite } from './gif_favourites';

function takeLegacy(): string[] {
  try {
    const stored = localStorage.getItem(LEGACY_GIF_FAVOURITES_KEY);
    return stored ? legacyFavourites(JSON.parse(stored)) : [];
  } catch {
    return [];
  }
}

export function useGifFavourites(): { favourites: string[]; toggle(url: string): void } {
  const client = useOptionalClient();
  const synced = useAccountData(GIF_FAVOURITES_TYPE);
  const [local, setLocal] = useState<string[] | null>(null);
  const migrated = useRef(false);
  const list = local ?? readFavourites(synced);

  useEffect(() => setLocal(null), [synced]);

  useEffect(() => {
    if (!client || migrated.current) return;
    migrated.current = true;
    const legacy = takeLegacy();
    if (legacy.length === 0) return;
    // Merged over the server's current list, not over a synced one that may not have arrived.
    client
      .accountData(GIF_FAVOURITES_TYPE)
      .then((current: unknown) => {
        const merged = mergeFavourites(readFavourites(current), legacy);
        setLocal(merged);
        return client.setAccountData(GIF_FAVOURITES_TYPE, { urls: merged });
      })
      .then(() => localStorage.removeItem(LEGACY_GIF_FAVOURITES_KEY))
      .catch(() => undefined);
  }, [client]);

  const toggle = (url: string) => {
    const previous = list;
    const next = toggleFavourite(previous, url);
    setLocal(next);
    client?.setAccountData(GIF_FAVOURITES_TYPE, { urls: next }).catch(() => setLocal(previous));
  };

  return { favourites: list, toggle };
}
