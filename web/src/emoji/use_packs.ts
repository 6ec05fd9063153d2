/** The packs usable in a room, read from the core whenever a picker opens and again when a
 * pack changes; empty while loading or when the read fails. */
import { useQuery } from '@tanstack/react-query';
import { useMemo } from 'react';

import { useAccountData } from '../hooks/live_values';
import { FRESHNESS } from '../hooks/query_keys';
import { useOptionalClient } from '../hooks/use_client';
import { FAVOURITE_PACKS_TYPE, LEGACY_FAVOURITE_PACKS_TYPE } from './pack_types';
import { customEmoji, enabledPackIds, type EmojiPack } from './packs';

const NONE: EmojiPack[] = [];

export function useEmojiPacks(roomId: string | null, active = true): EmojiPack[] {
  const client = useOptionalClient();
  const query = useQuery({
    queryKey: ['emojiPacks', roomId],
    queryFn: () => client!.emojiPacks<EmojiPack[]>(roomId).catch((): EmojiPack[] => []),
    enabled: !!client && active,
    staleTime: FRESHNESS.default,
  });
  return query.data ?? NONE;
}

/** The enabled (favourite) pack ids of both account-data types. */
export function useEnabledPackIds(): Set<string> {
  const legacy = useAccountData(LEGACY_FAVOURITE_PACKS_TYPE);
  const stable = useAccountData(FAVOURITE_PACKS_TYPE);
  return enabledPackIds(legacy, stable);
}

/** Shortcode → `mxc://` address of the custom emoji usable in the room. */
export function useCustomEmoji(roomId: string | null, active = true): Map<string, string> {
  const packs = useEmojiPacks(roomId, active);
  const enabled = useEnabledPackIds();
  const key = [...enabled].join('\n');
  // The enabled set is rebuilt on every render; its members decide.
  return useMemo(() => customEmoji(packs, roomId, enabled), [packs, roomId, key]);
}
