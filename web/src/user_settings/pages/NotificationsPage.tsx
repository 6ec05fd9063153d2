import { PendingPage } from './PendingPage';

export function NotificationsPage() {
  return <PendingPage />;
}
