import { createStore, Provider } from 'jotai';
import { useMemo, useSyncExternalStore, type ReactNode } from 'react';

import { useAccounts } from '../accounts';

/** The page's atom store, one per active account: when the active account changes, every
 * page-wide value of the old account is dropped and the views below start afresh. */
export function PageStoreProvider({ children }: { children: ReactNode }) {
  const { activeAccount } = useAccounts();
  const accountId = useSyncExternalStore(
    (listener) => activeAccount.subscribe(listener),
    () => activeAccount.get(),
  );
  const key = accountId ?? 'anonymous';
  const store = useMemo(() => createStore(), [key]);
  return (
    <Provider key={key} store={store}>
      {children}
    </Provider>
  );
}
