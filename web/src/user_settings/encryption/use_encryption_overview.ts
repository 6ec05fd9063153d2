/** What the encryption page shows of the account: the encryption status, whether the account
 * has a cross-signing identity, and the key backup's state; read again whenever the core says
 * the status changed and after every recovery operation. */
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { useEffect } from 'react';

import { useClient, useOwnUserId } from '../../hooks/use_client';
import { readRecoveryMode, type EncryptionStatus, type RecoveryMode, type UserTrust } from '../../recovery/encryption_facts';
import { ENCRYPTION_OVERVIEW_KEY } from '../../recovery/use_recovery_actions';

export interface EncryptionOverview {
  status: EncryptionStatus;
  hasIdentity: boolean;
  backup: Exclude<RecoveryMode, 'loading'>;
}

export function useEncryptionOverview() {
  const client = useClient();
  const ownUserId = useOwnUserId();
  const queries = useQueryClient();
  useEffect(() => {
    const subscription = client.watchEncryptionStatus(() => {
      void queries.invalidateQueries({ queryKey: ENCRYPTION_OVERVIEW_KEY });
    });
    return () => subscription.cancel();
  }, [client, queries]);
  return useQuery({
    queryKey: ENCRYPTION_OVERVIEW_KEY,
    queryFn: async (): Promise<EncryptionOverview> => {
      const [status, trust, backup] = await Promise.all([
        client.encryptionStatus<EncryptionStatus>(),
        client.userTrust<UserTrust>(ownUserId),
        readRecoveryMode(client),
      ]);
      return { status, hasIdentity: trust.hasIdentity, backup };
    },
    staleTime: 0,
    // The status is not known right after start-up; ask again until it is.
    refetchInterval: (query) => (query.state.data?.status.recovery === 'unknown' ? 5_000 : false),
  });
}
