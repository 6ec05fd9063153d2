import { useTranslation } from 'react-i18next';

import { errorText } from '../feedback/error_text';
import { Button } from '../kit/Button';
import { ProductMark } from '../kit/ProductMark';

export interface SessionErrorModel {
  error: unknown;
  signingOut: boolean;
  onRetry(): void;
  onSignOut(): void;
}

/** A stored session that could not be opened: try again, or sign that account out. */
export function SessionErrorView({ model }: { model: SessionErrorModel }) {
  const { t } = useTranslation();
  return (
    <div className="hv-session-error" role="alert">
      <ProductMark size={72} />
      <h1 className="hv-session-error-title">{t('auth.sessionLoadFailed')}</h1>
      <p className="hv-session-error-message">{errorText(model.error)}</p>
      <div className="hv-session-error-actions">
        <Button onClick={model.onRetry} disabled={model.signingOut}>
          {t('common.retry')}
        </Button>
        <Button variant="secondary" onClick={model.onSignOut} loading={model.signingOut} keepLabelWhileLoading>
          {t('auth.signOut')}
        </Button>
      </div>
    </div>
  );
}
