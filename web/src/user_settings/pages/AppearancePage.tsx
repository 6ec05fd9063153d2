import { PendingPage } from './PendingPage';

export function AppearancePage() {
  return <PendingPage />;
}
