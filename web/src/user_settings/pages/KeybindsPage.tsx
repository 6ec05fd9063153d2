import { PendingPage } from './PendingPage';

export function KeybindsPage() {
  return <PendingPage />;
}
