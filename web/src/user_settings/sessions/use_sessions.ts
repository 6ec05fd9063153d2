/** The own devices as session rows, read again shortly after the account's device list changed. */
import { useQuery } from '@tanstack/react-query';
import { useEffect } from 'react';

import { useClient } from '../../hooks/use_client';
import { sessionRows, type DeviceInfo } from './session_rows';

/** Changes come in bursts (a new sign-in, its keys, its name): one read after the last. */
const RELOAD_AFTER_CHANGE_MS = 300;

export const OWN_DEVICES_KEY = ['ownDevices'] as const;

export function useSessions() {
  const client = useClient();
  const devices = useQuery({
    queryKey: OWN_DEVICES_KEY,
    queryFn: async () => sessionRows(await client.devices<DeviceInfo[]>()),
    retry: false,
    staleTime: 0,
  });
  const { refetch } = devices;
  useEffect(() => {
    let timer: ReturnType<typeof setTimeout> | undefined;
    const subscription = client.watchOwnDevices(() => {
      clearTimeout(timer);
      timer = setTimeout(() => void refetch(), RELOAD_AFTER_CHANGE_MS);
    });
    return () => {
      clearTimeout(timer);
      subscription.cancel();
    };
  }, [client, refetch]);
  return devices;
}
