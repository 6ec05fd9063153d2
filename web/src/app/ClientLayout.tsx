import { useEffect } from 'react';
import { useTranslation } from 'react-i18next';
import { Navigate, Route, Routes, useParams } from 'react-router';

import { useAccounts } from '../accounts';
import { TitleBar } from '../desktop/TitleBar';
import { ConfirmDialog, PromptDialog, ToastStack } from '../feedback';
import type { HalvorClient } from '../rpc';
import { useOfflineFlag } from '../settings/offline_flag';
import { AccountSwitchGuard } from '../signin/AccountSwitchGuard';
import { Home } from './Home';
import { PlaceholderRoute } from './PlaceholderRoute';
import { useSyncState } from './use_sync_state';
import { useWindowTitle } from './window_title';

/** A room view per room id: a new instance whenever the id changes. */
function RoomRoute() {
  const { roomId } = useParams();
  return <PlaceholderRoute key={roomId} param="roomId" />;
}

/** The signed-in frame: title bar, offline notice, the signed-in routes, and the page-wide
 * guards and dialogs. */
export function ClientLayout({ client }: { client: HalvorClient }) {
  const { t } = useTranslation();
  const { sessionStore } = useAccounts();
  const userId = client.userId<string>();
  const offline = useOfflineFlag(useSyncState(client));
  useWindowTitle();

  // A session the server ended, soft logout included, ends in a full sign-out.
  useEffect(() => sessionStore.onSessionInvalid(() => void sessionStore.signOut(userId)), [sessionStore, userId]);

  return (
    <div className="hv-client-layout">
      <TitleBar />
      {offline && (
        <div className="hv-offline-banner" role="status">
          {t('common.offlineReconnecting')}
        </div>
      )}
      <main className="hv-client-main">
        <Routes>
          <Route path="/" element={<Home />} />
          <Route path="/space/:spaceId" element={<PlaceholderRoute param="spaceId" />} />
          <Route path="/r/:roomId" element={<RoomRoute />} />
          <Route path="/dm/:roomId" element={<RoomRoute />} />
          <Route path="*" element={<Navigate to="/" replace />} />
        </Routes>
      </main>
      <AccountSwitchGuard client={client} />
      <ToastStack />
      <ConfirmDialog />
      <PromptDialog />
    </div>
  );
}
