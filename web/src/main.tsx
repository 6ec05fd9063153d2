import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';

import { shell } from './shell';

function App() {
  return (
    <main style={{ fontFamily: 'sans-serif', padding: '2rem' }}>
      <h1>Halvorsine</h1>
    </main>
  );
}

// Each page load connects to the core once, before any call, with the channel its events
// arrive on. The mark lets a benchmark read when the page was first connected.
shell
  .invoke('rpc_connect', { events: shell.channel() })
  .then(() => performance.mark('rpc-connected'))
  .catch(() => {});

createRoot(document.getElementById('root')!).render(
  <StrictMode>
    <App />
  </StrictMode>,
);
