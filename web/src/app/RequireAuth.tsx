import { useState, type ReactNode } from 'react';
import { Navigate } from 'react-router';

import { useAccounts } from '../accounts';
import type { HalvorClient } from '../rpc';
import { ClientProvider } from './client_context';
import { LoadingView } from './LoadingView';
import { SessionErrorView } from './SessionErrorView';
import { useSessionGate } from './use_session_gate';

/** The session gate: nothing signed-in shows before the active account's client runs. */
export function RequireAuth({ children }: { children: (client: HalvorClient) => ReactNode }) {
  const gate = useSessionGate();
  const { sessionStore } = useAccounts();
  const [signingOut, setSigningOut] = useState(false);

  switch (gate.state) {
    case 'unauthenticated':
      return <Navigate to="/welcome" replace />;
    case 'pending':
      return <LoadingView />;
    case 'error':
      return (
        <SessionErrorView
          model={{
            error: gate.error,
            signingOut,
            onRetry: gate.retry,
            onSignOut: () => {
              if (signingOut) return;
              setSigningOut(true);
              void sessionStore.signOut(gate.userId ?? undefined);
            },
          }}
        />
      );
    default:
      return (
        <ClientProvider value={gate.client}>
          {gate.client && children(gate.client)}
          {gate.state !== 'ready' && <LoadingView overlay fading={gate.state === 'hiding'} />}
        </ClientProvider>
      );
  }
}
