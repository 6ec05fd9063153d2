import { PendingPage } from './PendingPage';

export function DeveloperPage() {
  return <PendingPage />;
}
