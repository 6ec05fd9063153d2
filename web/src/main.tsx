import './theme/tokens.css';
import './theme/base.css';
import './kit/kit.css';
import './i18n/i18n';

import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';

import { coreRpc, desktopConnection } from './rpc';
import { shell } from './shell';

function App() {
  return (
    <main style={{ padding: '2rem' }}>
      <h1>Halvorsine</h1>
    </main>
  );
}

// Each page load connects to the core once, before any call, with the channel its events
// arrive on. The mark lets a benchmark read when the page was first connected.
coreRpc.installTransport(desktopConnection(shell));
coreRpc
  .connect()
  .then(() => performance.mark('rpc-connected'))
  .catch((error) => console.error('[halvorsine-core] connecting failed', error));

createRoot(document.getElementById('root')!).render(
  <StrictMode>
    <App />
  </StrictMode>,
);
