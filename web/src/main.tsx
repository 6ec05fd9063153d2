import './theme/tokens.css';
import './theme/base.css';
import './kit/kit.css';
import './i18n/i18n';

import { QueryClientProvider } from '@tanstack/react-query';
import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { BrowserRouter } from 'react-router';

import { REGISTRY_KEY, followRegistryChanges, pageAccounts } from './accounts';
import { AppRoot } from './app/AppRoot';
import { installChunkReload } from './app/chunk_reload';
import { PageStoreProvider } from './app/PageStoreProvider';
import { markStartup } from './app/page_marks';
import { startEarlySession } from './app/early_session';
import { makeQueryClient } from './app/query_client';
import { installDesktopBridge } from './desktop/install_desktop_bridge';
import { coreRpc, desktopConnection } from './rpc';
import { shell } from './shell';

// The entry chunk and its imports have run: what comes before is loading and evaluating them.
markStartup('entry-evaluated');

// Each page load connects to the core once, before any call, with the channel its events
// arrive on. The mark lets a benchmark read when the page was first connected.
coreRpc.installTransport(desktopConnection(shell));
coreRpc
  .connect()
  .then(() => markStartup('rpc-connected'))
  .catch((error) => console.error('[halvorsine-core] connecting failed', error));

// The active account's client is restored while React draws the first frame.
startEarlySession(pageAccounts(), window.location.pathname);

installDesktopBridge(shell);
installChunkReload();
followRegistryChanges(window, REGISTRY_KEY, pageAccounts().sessionStore);

const root = document.getElementById('root');
if (!root) throw new Error('Root element not found');

createRoot(root).render(
  <StrictMode>
    <QueryClientProvider client={makeQueryClient()}>
      <BrowserRouter>
        <PageStoreProvider>
          <AppRoot />
        </PageStoreProvider>
      </BrowserRouter>
    </QueryClientProvider>
  </StrictMode>,
);
