/** The panel that stands in for a section's form while the server wants the person to prove
 * who they are: the password (when offered) and single sign-on (when offered). */
import { useEffect, useRef, useState, type FormEvent } from 'react';
import { useTranslation } from 'react-i18next';

import { Button } from '../../kit/Button';
import { Input } from '../../kit/Input';
import { SSO_POPUP_CLOSED, type ReauthFlow, type ReauthPanelState } from './reauthentication';

export interface ReauthPanelProps {
  panel: ReauthPanelState;
  /** The label of the operation's own button, used to answer with the password. */
  actionLabel: string;
  flow: Pick<ReauthFlow, 'answerPassword' | 'answerSso' | 'cancel'>;
}

export function ReauthPanel({ panel, actionLabel, flow }: ReauthPanelProps) {
  const { t } = useTranslation();
  const [password, setPassword] = useState('');
  const box = useRef<HTMLDivElement>(null);
  // A refused password is cleared and the field takes the focus again.
  useEffect(() => {
    if (panel.failure !== 'incorrectPassword') return;
    setPassword('');
    box.current?.querySelector<HTMLInputElement>('input[type="password"]')?.focus();
  }, [panel.failure]);
  const submit = (event: FormEvent) => {
    event.preventDefault();
    if (password) void flow.answerPassword(password);
  };
  const failure =
    panel.failure === 'incorrectPassword'
      ? t('settings.sessions.incorrectPassword')
      : panel.failure === SSO_POPUP_CLOSED
        ? t('settings.sessions.ssoCancelled')
        : null;
  return (
    <div ref={box} className="hv-reauth" role="group" aria-label={t('settings.sessions.authRequired')}>
      <p className="hv-us-note">{t('settings.account.uiaPasswordDesc')}</p>
      {panel.methods.password && (
        <form className="hv-reauth-form" onSubmit={submit}>
          <Input
            type="password"
            autoComplete="current-password"
            placeholder={t('settings.sessions.passwordPlaceholder')}
            aria-label={t('settings.sessions.passwordPlaceholder')}
            value={password}
            disabled={panel.busy}
            autoFocus
            onChange={(event) => setPassword(event.target.value)}
          />
          <div className="hv-us-actions">
            <Button type="button" variant="secondary" disabled={panel.busy} onClick={() => flow.cancel()}>
              {t('common.cancel')}
            </Button>
            <Button type="submit" loading={panel.busy} disabled={!password}>
              {actionLabel}
            </Button>
          </div>
        </form>
      )}
      {panel.methods.sso && (
        <div className="hv-us-actions hv-reauth-sso">
          {!panel.methods.password && (
            <Button type="button" variant="secondary" disabled={panel.busy} onClick={() => flow.cancel()}>
              {t('common.cancel')}
            </Button>
          )}
          <Button type="button" variant={panel.methods.password ? 'secondary' : 'primary'} loading={panel.busy && !panel.methods.password} onClick={() => void flow.answerSso()}>
            {t('settings.sessions.continueWithSso')}
          </Button>
        </div>
      )}
      {failure && (
        <p className="hv-us-error" role="alert">
          {failure}
        </p>
      )}
    </div>
  );
}
