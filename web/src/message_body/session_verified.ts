/** Whether this session is verified by the account's own identity, from one
 * `watchEncryptionStatus` subscription per client for the whole page (every undecryptable
 * message asks). Null until the core has answered. */
import { sharedWatch } from '../hooks/shared_watch';

interface EncryptionStatus {
  deviceVerified?: boolean;
}

const sessionVerified = sharedWatch<boolean | null>(
  (client, update) => client.watchEncryptionStatus((status: EncryptionStatus | null) => update(() => status?.deviceVerified === true)),
  null,
);

export const useSessionVerified = sessionVerified.useValue;
