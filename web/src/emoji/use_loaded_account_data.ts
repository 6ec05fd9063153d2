/** A global account-data document and whether its first value has arrived, so a view that
 * writes the whole document back never writes over one it has not read yet. */
import { useEffect, useState } from 'react';

import { useOptionalClient } from '../hooks/use_client';

export function useLoadedAccountData(type: string): { loaded: boolean; value: unknown } {
  const client = useOptionalClient();
  const [state, setState] = useState<{ type: string; value: unknown } | null>(null);
  useEffect(() => {
    if (!client) return;
    const subscription = client.watchAccountData(type, (value: unknown) => setState({ type, value: value ?? undefined }));
    return () => subscription.cancel();
  }, [client, type]);
  return state && state.type === type ? { loaded: true, value: state.value } : { loaded: false, value: undefined };
}
