import { PendingPage } from './PendingPage';

export function EmojisStickersPage() {
  return <PendingPage />;
}
