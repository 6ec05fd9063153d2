import { useState } from 'react';
import { useTranslation } from 'react-i18next';

import type { CurrentSession } from '../accounts';
import { errorText } from '../feedback/error_text';
import type { LoginFormModel } from './LoginFormView';
import { serverFailureText } from './server_failure';
import type { ServerChoice } from './server_choice';
import type { SignInServices } from './sign_in_services';
import { ssoButtons } from './sso_buttons';
import { useOAuthSignIn, useSsoSignIn } from './use_sso_sign_in';

export interface LoginFormProps {
  server: ServerChoice;
  onSignedIn(value: CurrentSession): void;
  onShowRegister(): void;
  onShowReset(): void;
}

/** The sign-in form's state and actions. */
export function useLoginForm(
  { server, onSignedIn, onShowRegister, onShowReset }: LoginFormProps,
  services: SignInServices,
): LoginFormModel {
  const { t } = useTranslation();
  const [username, setUsername] = useState('');
  const [password, setPassword] = useState('');
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);

  const capabilities = server.capabilities;
  const delegatedAuth = capabilities?.delegatedAuth === true;
  const showPasswordForm =
    !delegatedAuth && (!capabilities || capabilities.discoveryStatus !== 'ok' || capabilities.hasPasswordLogin);
  const sso = ssoButtons(capabilities);
  const ssoSignIn = useSsoSignIn(server.resolvedUrl, services, onSignedIn, serverFailureText);
  const oauthSignIn = useOAuthSignIn(server.resolvedUrl, services, false, onSignedIn, serverFailureText);

  const submit = async () => {
    if (busy) return;
    const name = username.trim();
    if (name === '' || password === '') {
      setError(t('welcome.fillAllFields'));
      return;
    }
    setBusy(true);
    setError(null);
    try {
      onSignedIn(await services.passwordSignIn(server.resolvedUrl, name, password));
    } catch (failure) {
      setError(serverFailureText(failure));
      setBusy(false);
    }
  };

  const failed = capabilities && capabilities.discoveryStatus !== 'ok' ? capabilities : null;
  return {
    server,
    checking: server.loading && !capabilities,
    serverProblem: failed
      ? {
          text: t(failed.discoveryStatus === 'wellKnownInvalid' ? 'welcome.notMatrixServer' : 'welcome.serverUnreachable'),
          reason: failed.failureReason ?? null,
        }
      : null,
    showPasswordForm,
    username,
    password,
    setUsername,
    setPassword,
    busy,
    error,
    onSubmit: () => void submit(),
    delegatedAuth,
    qrLogin: delegatedAuth && capabilities?.qrLogin === true,
    oauth: oauthSignIn,
    onOidcLogin: () => oauthSignIn.start(null),
    ssoButtons: sso,
    sso: ssoSignIn,
    noLoginMethod: !server.loading && !showPasswordForm && sso.length === 0 && !delegatedAuth,
    onForgotPassword: () => {
      const portal = capabilities?.accountManagementUri;
      if (delegatedAuth && portal) void services.openExternal(portal).catch((failure) => setError(errorText(failure)));
      else onShowReset();
    },
    onShowRegister,
  };
}
