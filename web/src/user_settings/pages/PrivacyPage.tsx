import { PendingPage } from './PendingPage';

export function PrivacyPage() {
  return <PendingPage />;
}
