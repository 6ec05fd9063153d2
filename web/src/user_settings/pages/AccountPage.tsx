import { PendingPage } from './PendingPage';

export function AccountPage() {
  return <PendingPage />;
}
