import { PendingPage } from './PendingPage';

export function LanguagePage() {
  return <PendingPage />;
}
