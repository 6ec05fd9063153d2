import { PendingPage } from './PendingPage';

export function SessionsPage() {
  return <PendingPage />;
}
