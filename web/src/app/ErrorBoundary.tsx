import { Component, type ErrorInfo, type ReactNode } from 'react';

import { errorText } from '../feedback/error_text';
import { i18n } from '../i18n/i18n';
import { Button } from '../kit/Button';
import { ProductMark } from '../kit/ProductMark';

interface ErrorBoundaryProps {
  children: ReactNode;
  /** Reloads the page (the refresh button). */
  reload?: () => void;
}

export function ErrorOverlay({ error, onRefresh }: { error: unknown; onRefresh: () => void }) {
  return (
    <div className="hv-error-overlay" role="alert">
      <ProductMark size={72} />
      <h1 className="hv-error-overlay-title">{i18n.t('common.somethingWentWrong')}</h1>
      <p className="hv-error-overlay-message">{errorText(error)}</p>
      <Button onClick={onRefresh}>{i18n.t('common.refresh')}</Button>
    </div>
  );
}

/** Catches a failure while rendering and shows it over everything; only a reload leaves it. */
export class ErrorBoundary extends Component<ErrorBoundaryProps, { failed: boolean; error: unknown }> {
  state = { failed: false, error: null as unknown };

  static getDerivedStateFromError(error: unknown) {
    return { failed: true, error };
  }

  componentDidCatch(error: unknown, info: ErrorInfo) {
    console.error('[ErrorBoundary]', error, info.componentStack);
  }

  render() {
    if (!this.state.failed) return this.props.children;
    const reload = this.props.reload ?? (() => window.location.reload());
    return <ErrorOverlay error={this.state.error} onRefresh={reload} />;
  }
}
