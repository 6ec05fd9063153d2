import { PendingPage } from './PendingPage';

export function AccessibilityPage() {
  return <PendingPage />;
}
