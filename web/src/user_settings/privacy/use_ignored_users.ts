/** The users the account ignores, followed live; null until the first answer. */
import { useEffect, useState } from 'react';

import { useOptionalClient } from '../../hooks/use_client';

export const IGNORED_USERS_TYPE = 'm.ignored_user_list';

export function ignoredUserIds(content: unknown): string[] {
  if (typeof content !== 'object' || content === null) return [];
  const users = (content as { ignored_users?: unknown }).ignored_users;
  if (typeof users !== 'object' || users === null || Array.isArray(users)) return [];
  return Object.keys(users).sort();
}

export function useIgnoredUsers(): string[] | null {
  const client = useOptionalClient();
  const [ids, setIds] = useState<string[] | null>(null);
  useEffect(() => {
    if (!client) return;
    const subscription = client.watchAccountData(IGNORED_USERS_TYPE, (content: unknown) => setIds(ignoredUserIds(content)));
    return () => subscription.cancel();
  }, [client]);
  return ids;
}
