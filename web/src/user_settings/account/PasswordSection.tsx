/** Changing the account password, with re-authentication when the server asks for it. */
import { useState, type FormEvent } from 'react';
import { useTranslation } from 'react-i18next';

import { useToast } from '../../feedback';
import { useClient } from '../../hooks/use_client';
import { Button } from '../../kit/Button';
import { Input } from '../../kit/Input';
import { passwordProblem, type PasswordProblem } from './password_change';
import { ReauthPanel } from './ReauthPanel';
import { guardedFailureText } from './guarded_failure';
import type { UiaOutcome } from './reauthentication';
import { useReauthFlow } from './use_reauth_flow';

export function PasswordSection() {
  const { t } = useTranslation();
  const client = useClient();
  const toast = useToast();
  const { flow, panel } = useReauthFlow();
  const [password, setPassword] = useState('');
  const [confirmation, setConfirmation] = useState('');
  const [problem, setProblem] = useState<PasswordProblem | null>(null);
  const [failure, setFailure] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    setFailure(null);
    const found = passwordProblem(password, confirmation);
    setProblem(found);
    if (found) return;
    setBusy(true);
    try {
      const result = await flow.run((auth) => client.changePasswordWithAuth<UiaOutcome>(password, auth));
      if (result === 'done') {
        setPassword('');
        setConfirmation('');
        toast.success(t('settings.account.passwordChanged'));
      }
    } catch (error) {
      setFailure(guardedFailureText(error, t));
    } finally {
      setBusy(false);
    }
  };

  return (
    <section className="hv-us-section" aria-label={t('settings.account.changePasswordTitle')}>
      <h3 className="hv-us-section-title">{t('settings.account.changePasswordTitle')}</h3>
      {panel ? (
        <ReauthPanel panel={panel} flow={flow} actionLabel={t('settings.account.changePassword')} />
      ) : (
        <form className="hv-account-form" onSubmit={(event) => void submit(event)}>
          <Input
            type="password"
            autoComplete="new-password"
            label={t('settings.account.newPassword')}
            value={password}
            onChange={(event) => setPassword(event.target.value)}
          />
          <Input
            type="password"
            autoComplete="new-password"
            label={t('settings.account.confirmNewPassword')}
            value={confirmation}
            onChange={(event) => setConfirmation(event.target.value)}
          />
          {(problem || failure) && (
            <p className="hv-us-error" role="alert">
              {problem === 'passwordTooShort'
                ? t('settings.account.passwordTooShort')
                : problem === 'passwordsDoNotMatch'
                  ? t('settings.account.passwordsDoNotMatch')
                  : failure}
            </p>
          )}
          <div className="hv-us-actions">
            <Button type="submit" variant="secondary" loading={busy} disabled={!password || !confirmation}>
              {t('settings.account.changePassword')}
            </Button>
          </div>
        </form>
      )}
    </section>
  );
}
