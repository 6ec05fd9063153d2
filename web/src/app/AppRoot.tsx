import './frame.css';

import { AppRoutes } from './AppRoutes';
import { ErrorBoundary } from './ErrorBoundary';
import { useApplyTheme } from './use_apply_theme';

/** The application: the theme on the root, and the routes inside the error boundary. */
export function AppRoot() {
  useApplyTheme();
  return (
    <ErrorBoundary>
      <AppRoutes />
    </ErrorBoundary>
  );
}
