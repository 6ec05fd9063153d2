/** Access to the signed-in client and its user. */
import { useAtomValue } from 'jotai';

import { useAccounts } from '../accounts';
import { useOptionalClient } from '../app/client_context';

export { useClient, useOptionalClient } from '../app/client_context';

/** The client's user id, or the empty text. */
export function useOwnUserId(): string {
  const client = useOptionalClient();
  const signedIn = useAtomValue(useAccounts().atoms.signedInUserId);
  return signedIn ?? client?.userId<string>() ?? '';
}
