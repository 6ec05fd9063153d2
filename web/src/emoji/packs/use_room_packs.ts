/** A room's packs as stored in its state, read from both pack types; none when the read fails.
 * Writes go to both types in parallel, then every pack reader of the page reads again. */
import { useQuery, useQueryClient } from '@tanstack/react-query';

import { useClient } from '../../hooks/use_client';
import type { StatePairs } from '../../message_body/room_emoticons';
import { dropPackQueries, LEGACY_PACK_TYPE, PACK_TYPE } from '../pack_types';
import { readRoomPacks, type StoredPack } from './pack_content';
import type { HalvorClient } from '../../rpc';

export async function loadRoomPacks(client: HalvorClient, roomId: string): Promise<StoredPack[]> {
  const read = (type: string) => client.stateEventsOfType<StatePairs>(roomId, type).catch((): StatePairs => []);
  const [legacy, stable] = await Promise.all([read(LEGACY_PACK_TYPE), read(PACK_TYPE)]);
  return readRoomPacks(legacy, stable);
}

export function useRoomPacks(roomId: string, active = true) {
  const client = useClient();
  const queries = useQueryClient();
  const query = useQuery({ queryKey: ['roomPacks', roomId], queryFn: () => loadRoomPacks(client, roomId), enabled: active });
  const write = async (stateKey: string, content: unknown) => {
    try {
      await Promise.all([LEGACY_PACK_TYPE, PACK_TYPE].map((type) => client.setStateEvent(roomId, type, stateKey, content)));
    } finally {
      dropPackQueries(queries);
    }
  };
  return { packs: query.data ?? null, failed: query.isError, write };
}
