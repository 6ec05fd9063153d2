import { useAtomValue } from 'jotai';
import { Navigate, Route, Routes, useParams, useSearchParams } from 'react-router';

import { useAccounts } from '../accounts';
import { ClientLayout } from './ClientLayout';
import { WelcomeScreen } from './lazy_screens';
import { PermalinkEntry } from './PermalinkEntry';
import { RequireAuth } from './RequireAuth';

/** The welcome screen, unless an account is active and none is being added. Another server in
 * the address (a second link) starts the screen afresh. */
function WelcomeRoute() {
  const active = useAtomValue(useAccounts().atoms.activeAccountId);
  const [query] = useSearchParams();
  const { homeserver } = useParams();
  if (active && query.get('add') !== '1') return <Navigate to="/" replace />;
  return <WelcomeScreen key={homeserver ?? ''} />;
}

/** The page's top-level routes. */
export function AppRoutes() {
  return (
    <Routes>
      <Route path="/welcome/:homeserver?" element={<WelcomeRoute />} />
      <Route path="/to" element={<PermalinkEntry />} />
      <Route path="/*" element={<RequireAuth>{(client) => <ClientLayout client={client} />}</RequireAuth>} />
    </Routes>
  );
}
