import { useQueryClient } from '@tanstack/react-query';
import { useStore } from 'jotai';
import { useEffect } from 'react';

import type { HalvorClient } from '../rpc';
import { openRoomsBridge } from './rooms';

/** Runs the rooms bridge for as long as the client is there. */
export function useRoomsBridge(client: HalvorClient | null): void {
  const store = useStore();
  const queries = useQueryClient();
  useEffect(() => (client ? openRoomsBridge(client, store, queries) : undefined), [client, store, queries]);
}
