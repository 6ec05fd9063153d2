import { useAtomValue } from 'jotai';
import { useState } from 'react';

import { useAccounts } from '../accounts';
import { useClient } from './client_context';
import { HomeView } from './HomeView';

export function Home() {
  const client = useClient();
  const { sessionStore, atoms } = useAccounts();
  const userId = useAtomValue(atoms.signedInUserId) ?? client.userId<string>();
  const [signingOut, setSigningOut] = useState(false);
  return (
    <HomeView
      model={{
        userId,
        signingOut,
        onSignOut: () => {
          if (signingOut) return;
          setSigningOut(true);
          void sessionStore.signOut();
        },
      }}
    />
  );
}
