import { createContext, useContext, type ReactNode } from 'react';

import { pageAccounts, type PageAccounts } from './page_accounts';

const AccountsContext = createContext<PageAccounts | null>(null);

/** Gives the views below other account modules than the page's own (tests, previews). */
export function AccountsProvider({ value, children }: { value: PageAccounts; children: ReactNode }) {
  return <AccountsContext.Provider value={value}>{children}</AccountsContext.Provider>;
}

/** The account modules: the provided ones, else the page's. */
export function useAccounts(): PageAccounts {
  return useContext(AccountsContext) ?? pageAccounts();
}
