import type { AccountEntry, Session, StoreConfig } from './account_entry';

/** The page's value of the signed-in session: the active entry, held in memory only. */
export interface CurrentSession {
  userId: string;
  accessToken: string;
  deviceId: string;
  homeserverUrl: string;
  session: Session;
  store: StoreConfig;
}

export function currentSessionOf(entry: AccountEntry): CurrentSession {
  const { session, store } = entry;
  return {
    userId: session.userId,
    accessToken: session.accessToken,
    deviceId: session.deviceId,
    homeserverUrl: session.homeserverUrl,
    session,
    store,
  };
}
