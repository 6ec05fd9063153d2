import { createContext, useContext } from 'react';

import type { HalvorClient } from '../rpc';

const ClientContext = createContext<HalvorClient | null>(null);

export const ClientProvider = ClientContext.Provider;

/** The signed-in client of the views inside the client layout. */
export function useClient(): HalvorClient {
  const client = useContext(ClientContext);
  if (!client) throw new Error('useClient outside a signed-in session');
  return client;
}

/** The signed-in client, or null outside a signed-in session. */
export function useOptionalClient(): HalvorClient | null {
  return useContext(ClientContext);
}
