import type { FormEvent } from 'react';
import { useTranslation } from 'react-i18next';

import { Button } from '../kit/Button';
import { classNames } from '../kit/class_names';
import { IconCheck, IconX } from '../kit/icons';
import { Input } from '../kit/Input';
import { PASSWORD_REQUIREMENTS, type PasswordRequirement } from './password_checks';
import type { ServerChoice } from './server_choice';
import { ServerPicker } from './ServerPicker';
import type { ResetStep } from './use_reset_form';

export interface ResetFormModel {
  server: ServerChoice;
  serverLocked: boolean;
  /** The server's own account page, when it manages passwords there. */
  portal: string | null;
  onOpenPortal(): void;
  step: ResetStep;
  email: string;
  setEmail(value: string): void;
  password: string;
  setPassword(value: string): void;
  confirmation: string;
  setConfirmation(value: string): void;
  requirements: Record<PasswordRequirement, boolean>;
  busy: boolean;
  error: string | null;
  notice: string | null;
  onSendCode(): void;
  onComplete(): void;
  onShowLogin(): void;
}

function onSubmit(action: () => void) {
  return (event: FormEvent) => {
    event.preventDefault();
    action();
  };
}

export function ResetPasswordFormView({ model }: { model: ResetFormModel }) {
  const { t } = useTranslation();
  const error = model.error && (
    <p className="hv-sign-in-error" role="alert">
      {model.error}
    </p>
  );
  let body;
  if (model.portal) {
    body = (
      <div className="hv-sign-in-fields">
        <p className="hv-sign-in-notice">{t('welcome.resetDelegatedInfo')}</p>
        {error}
        <Button fullWidth size="lg" onClick={model.onOpenPortal}>
          {t('welcome.resetOpenAccountPortal')}
        </Button>
      </div>
    );
  } else if (model.step === 'email') {
    body = (
      <form className="hv-sign-in-fields" onSubmit={onSubmit(model.onSendCode)} aria-busy={model.busy || undefined}>
        <p className="hv-sign-in-notice">{t('welcome.resetEmailPrompt')}</p>
        <Input
          label={t('welcome.emailPlaceholder')}
          type="email"
          value={model.email}
          autoComplete="email"
          disabled={model.busy}
          onChange={(event) => model.setEmail(event.target.value)}
        />
        {error}
        <Button type="submit" fullWidth size="lg" loading={model.busy} keepLabelWhileLoading>
          {model.busy ? t('welcome.sending') : t('welcome.resetSendCode')}
        </Button>
      </form>
    );
  } else if (model.step === 'password') {
    body = (
      <form className="hv-sign-in-fields" onSubmit={onSubmit(model.onComplete)} aria-busy={model.busy || undefined}>
        {model.notice && (
          <p className="hv-sign-in-success" role="status">
            {model.notice}
          </p>
        )}
        <p className="hv-sign-in-notice">{t('welcome.resetCheckEmail')}</p>
        <Input
          label={t('settings.account.newPassword')}
          type="password"
          showPasswordToggle
          value={model.password}
          autoComplete="new-password"
          disabled={model.busy}
          onChange={(event) => model.setPassword(event.target.value)}
        />
        <Input
          label={t('welcome.confirmPassword')}
          type="password"
          showPasswordToggle
          value={model.confirmation}
          autoComplete="new-password"
          disabled={model.busy}
          onChange={(event) => model.setConfirmation(event.target.value)}
        />
        <ul className="hv-requirements">
          {PASSWORD_REQUIREMENTS.map((requirement) => {
            const met = model.requirements[requirement];
            return (
              <li
                key={requirement}
                className={classNames('hv-requirement', met && 'hv-requirement-met')}
                data-met={met}
              >
                {met ? <IconCheck size={14} aria-hidden="true" /> : <IconX size={14} aria-hidden="true" />}
                <span>{t(`welcome.passwordRequirements.${requirement}`)}</span>
              </li>
            );
          })}
        </ul>
        {error}
        <Button type="submit" fullWidth size="lg" loading={model.busy} keepLabelWhileLoading>
          {model.busy ? t('welcome.resetting') : t('welcome.resetComplete')}
        </Button>
      </form>
    );
  } else {
    body = (
      <div className="hv-sign-in-fields">
        <p className="hv-sign-in-success" role="status">
          {t('welcome.resetSuccess')}
        </p>
        <Button fullWidth size="lg" onClick={model.onShowLogin}>
          {t('welcome.backToLogin')}
        </Button>
      </div>
    );
  }
  return (
    <div className="hv-sign-in-form">
      <h2 className="hv-sign-in-heading">{t('welcome.resetTitle')}</h2>
      <ServerPicker server={model.server} locked={model.serverLocked} />
      {body}
      {model.step !== 'done' && (
        <p className="hv-sign-in-footer">
          <button type="button" className="hv-link-button" onClick={model.onShowLogin}>
            {t('welcome.backToLogin')}
          </button>
        </p>
      )}
    </div>
  );
}
