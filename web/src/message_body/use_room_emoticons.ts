/** The open room's custom emoji for the message bodies drawn inside it, read from the room's
 * image packs when the room opens. */
import { useQuery } from '@tanstack/react-query';
import { createContext } from 'react';

import { FRESHNESS } from '../hooks/query_keys';
import { useOptionalClient } from '../hooks/use_client';
import { LEGACY_PACK_TYPE, PACK_TYPE, roomEmoticons, type StatePairs } from './room_emoticons';

const NONE: ReadonlyMap<string, string> = new Map();

export const EmoticonsContext = createContext<ReadonlyMap<string, string>>(NONE);

export function useRoomEmoticons(roomId: string): ReadonlyMap<string, string> {
  const client = useOptionalClient();
  const query = useQuery({
    queryKey: ['roomEmoticons', roomId],
    queryFn: async () => {
      // A room without packs, or a server that cannot answer, has no custom emoji.
      const read = (type: string) => client!.stateEventsOfType<StatePairs>(roomId, type).catch((): StatePairs => []);
      const [legacy, stable] = await Promise.all([read(LEGACY_PACK_TYPE), read(PACK_TYPE)]);
      return roomEmoticons(legacy, stable);
    },
    enabled: !!client,
    staleTime: FRESHNESS.default,
  });
  return query.data ?? NONE;
}
