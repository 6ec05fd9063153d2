import { PendingPage } from './PendingPage';

export function EncryptionPage() {
  return <PendingPage />;
}
