import type { TFunction } from 'i18next';
import type { FormEvent } from 'react';
import { useTranslation } from 'react-i18next';

import { Button } from '../kit/Button';
import { Input } from '../kit/Input';
import { Spinner } from '../kit/Spinner';
import {
  BrowserSignInState,
  IdentityProviderButtons,
  OAuthSignInButton,
  type SsoButton,
} from './IdentityProviderButtons';
import type { PasswordStrength } from './password_checks';
import { PasswordStrengthMeter } from './PasswordStrengthMeter';
import type { UsernameState } from './registration_rules';
import type { ServerChoice } from './server_choice';
import { ServerPicker } from './ServerPicker';
import type { SsoSignIn } from './use_sso_sign_in';

export interface RegisterFormModel {
  server: ServerChoice;
  checking: boolean;
  showForm: boolean;
  username: string;
  password: string;
  setUsername(value: string): void;
  setPassword(value: string): void;
  usernameState: UsernameState;
  userIdPreview: string;
  /** Null while the password is shorter than the minimum. */
  passwordStrength: PasswordStrength | null;
  canSubmit: boolean;
  busy: boolean;
  error: string | null;
  onSubmit(): void;
  delegatedAuth: boolean;
  ssoButtons: SsoButton[];
  /** Why the server takes no registrations, when nothing else is offered. */
  status: 'rateLimited' | 'unreachable' | 'wellKnownInvalid' | 'unavailable' | null;
  onShowLogin(): void;
  onOidcRegister?(): void;
  /** The OAuth sign-up waiting in the browser, or its failure. */
  oauth?: SsoSignIn;
  /** Without it the single sign-on buttons show but are disabled. */
  sso?: SsoSignIn;
}

const STATUS_TEXT = {
  rateLimited: 'welcome.registrationRateLimited',
  unreachable: 'welcome.serverUnreachable',
  wellKnownInvalid: 'welcome.notMatrixServer',
  unavailable: 'welcome.registrationUnavailable',
} as const;

/** The user-name field's note: the problem with the name, else a hint with the user id. */
function usernameNote(state: UsernameState, preview: string, t: TFunction): { error?: string; helper?: string } {
  switch (state) {
    case 'taken':
      return { error: t('welcome.usernameTaken') };
    case 'reserved':
      return { error: t('welcome.usernameReserved') };
    case 'invalid':
      return { error: t('welcome.usernameInvalidChars') };
    case 'available':
      return { helper: t('welcome.usernameAvailable', { userId: preview }) };
    case 'checking':
      return { helper: t('welcome.usernameChecking', { userId: preview }) };
    default:
      return { helper: t('welcome.usernameHint', { userId: preview }) };
  }
}

export function RegisterFormView({ model }: { model: RegisterFormModel }) {
  const { t } = useTranslation();
  const submit = (event: FormEvent) => {
    event.preventDefault();
    model.onSubmit();
  };
  const note = usernameNote(model.usernameState, model.userIdPreview, t);
  return (
    <div className="hv-sign-in-form">
      <ServerPicker server={model.server} />
      {model.checking ? (
        <div className="hv-sign-in-status" role="status">
          <Spinner />
          <span>{t('welcome.checkingServer')}</span>
        </div>
      ) : (
        <>
          {model.delegatedAuth && (
            <div className="hv-sign-in-actions">
              <OAuthSignInButton sso={model.oauth} label={t('welcome.oidcRegister')} onClick={model.onOidcRegister} />
              <BrowserSignInState sso={model.oauth} />
            </div>
          )}
          {model.showForm && (
            <form className="hv-sign-in-fields" onSubmit={submit} aria-busy={model.busy || undefined}>
              <Input
                label={t('welcome.username')}
                value={model.username}
                autoComplete="username"
                spellCheck={false}
                disabled={model.busy}
                onChange={(event) => model.setUsername(event.target.value)}
                {...note}
              />
              <Input
                label={t('welcome.password')}
                type="password"
                showPasswordToggle
                value={model.password}
                autoComplete="new-password"
                disabled={model.busy}
                helper={
                  model.password !== '' && model.passwordStrength === null ? t('welcome.passwordTooShort') : undefined
                }
                onChange={(event) => model.setPassword(event.target.value)}
              />
              {model.passwordStrength && <PasswordStrengthMeter strength={model.passwordStrength} />}
              {model.error && (
                <p className="hv-sign-in-error" role="alert">
                  {model.error}
                </p>
              )}
              <Button
                type="submit"
                fullWidth
                size="lg"
                disabled={!model.canSubmit || Boolean(model.sso?.waiting)}
                loading={model.busy}
                keepLabelWhileLoading
              >
                {model.busy ? t('welcome.registering') : t('welcome.registerSubmit')}
              </Button>
            </form>
          )}
          {!model.showForm && model.error && (
            <p className="hv-sign-in-error" role="alert">
              {model.error}
            </p>
          )}
          {model.ssoButtons.length > 0 && (
            <>
              {model.showForm && <div className="hv-sign-in-divider">{t('common.or')}</div>}
              <IdentityProviderButtons buttons={model.ssoButtons} sso={model.sso} disabled={model.busy} />
            </>
          )}
          {model.status && <p className="hv-sign-in-notice">{t(STATUS_TEXT[model.status])}</p>}
        </>
      )}
      <p className="hv-sign-in-footer">
        <span>{t('welcome.haveAccount')}</span>{' '}
        <button type="button" className="hv-link-button" onClick={model.onShowLogin}>
          {t('welcome.login')}
        </button>
      </p>
    </div>
  );
}
