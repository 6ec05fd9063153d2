import './frame.css';

import { useApplyReducedMotion } from '../user_settings/accessibility/use_apply_reduced_motion';
import { AppRoutes } from './AppRoutes';
import { ErrorBoundary } from './ErrorBoundary';
import { useApplyTheme } from './use_apply_theme';

/** The application: the theme and reduced motion on the root, and the routes inside the error boundary. */
export function AppRoot() {
  useApplyTheme();
  useApplyReducedMotion();
  return (
    <ErrorBoundary>
      <AppRoutes />
    </ErrorBoundary>
  );
}
