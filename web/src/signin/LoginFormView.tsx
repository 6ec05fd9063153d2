import type { FormEvent } from 'react';
import { useTranslation } from 'react-i18next';

import { Button } from '../kit/Button';
import { IconQrcode } from '../kit/icons';
import { Input } from '../kit/Input';
import { Spinner } from '../kit/Spinner';
import {
  BrowserSignInState,
  IdentityProviderButtons,
  OAuthSignInButton,
  type SsoButton,
} from './IdentityProviderButtons';
import type { ServerChoice } from './server_choice';
import { ServerPicker } from './ServerPicker';
import type { SsoSignIn } from './use_sso_sign_in';

export interface LoginFormModel {
  server: ServerChoice;
  /** Discovery runs and nothing is known yet. */
  checking: boolean;
  /** Why the chosen server could not be used, with the core's reason; null when it can. */
  serverProblem: { text: string; reason: string | null } | null;
  showPasswordForm: boolean;
  username: string;
  password: string;
  setUsername(value: string): void;
  setPassword(value: string): void;
  busy: boolean;
  error: string | null;
  onSubmit(): void;
  delegatedAuth: boolean;
  qrLogin: boolean;
  ssoButtons: SsoButton[];
  noLoginMethod: boolean;
  onForgotPassword(): void;
  onShowRegister(): void;
  /** Browser and QR sign-ins; without a handler their buttons show but are disabled. */
  onOidcLogin?(): void;
  /** The OAuth sign-in waiting in the browser, or its failure. */
  oauth?: SsoSignIn;
  sso?: SsoSignIn;
  onQrLogin?(): void;
}

export function LoginFormView({ model }: { model: LoginFormModel }) {
  const { t } = useTranslation();
  const submit = (event: FormEvent) => {
    event.preventDefault();
    model.onSubmit();
  };
  return (
    <div className="hv-sign-in-form">
      <ServerPicker server={model.server} />
      {/* The fields stay while the server is checked, so nothing typed is lost or lands
          elsewhere when the answer arrives. */}
      {model.checking && (
        <div className="hv-sign-in-status" role="status">
          <Spinner />
          <span>{t('welcome.checkingServer')}</span>
        </div>
      )}
      {model.serverProblem && (
        <p className="hv-sign-in-notice hv-sign-in-server-problem" role="alert">
          <span>{model.serverProblem.text}</span>
          {model.serverProblem.reason && <span className="hv-sign-in-reason">{model.serverProblem.reason}</span>}
        </p>
      )}
      {model.delegatedAuth && (
            <div className="hv-sign-in-actions">
              <OAuthSignInButton sso={model.oauth} label={t('welcome.oidcLogin')} onClick={model.onOidcLogin} />
              {model.qrLogin && (
                <Button fullWidth variant="secondary" disabled={!model.onQrLogin} onClick={model.onQrLogin}>
                  <IconQrcode size={18} aria-hidden="true" />
                  <span>{t('qrLogin.signInTitle')}</span>
                </Button>
              )}
              <BrowserSignInState sso={model.oauth} />
            </div>
          )}
          {model.showPasswordForm && (
            <form className="hv-sign-in-fields" onSubmit={submit} aria-busy={model.busy || undefined}>
              <Input
                label={t('welcome.username')}
                value={model.username}
                autoComplete="username"
                spellCheck={false}
                disabled={model.busy}
                onChange={(event) => model.setUsername(event.target.value)}
              />
              <Input
                label={t('welcome.password')}
                type="password"
                showPasswordToggle
                value={model.password}
                autoComplete="current-password"
                disabled={model.busy}
                onChange={(event) => model.setPassword(event.target.value)}
              />
              <button type="button" className="hv-link-button hv-forgot-password" onClick={model.onForgotPassword}>
                {t('welcome.forgotPassword')}
              </button>
              {model.error && (
                <p className="hv-sign-in-error" role="alert">
                  {model.error}
                </p>
              )}
              <Button
                type="submit"
                fullWidth
                size="lg"
                disabled={Boolean(model.sso?.waiting)}
                loading={model.busy}
                keepLabelWhileLoading
              >
                {model.busy ? t('welcome.loggingIn') : t('welcome.login')}
              </Button>
            </form>
          )}
          {!model.showPasswordForm && model.error && (
            <p className="hv-sign-in-error" role="alert">
              {model.error}
            </p>
          )}
          {model.ssoButtons.length > 0 && (
            <>
              {model.showPasswordForm && <div className="hv-sign-in-divider">{t('common.or')}</div>}
              <IdentityProviderButtons buttons={model.ssoButtons} sso={model.sso} disabled={model.busy} />
            </>
          )}
          {model.noLoginMethod && <p className="hv-sign-in-notice">{t('welcome.noLoginMethod')}</p>}
      <p className="hv-sign-in-footer">
        <span>{t('welcome.noAccount')}</span>{' '}
        <button type="button" className="hv-link-button" onClick={model.onShowRegister}>
          {t('welcome.register')}
        </button>
      </p>
    </div>
  );
}
