import { useState } from 'react';
import { useTranslation } from 'react-i18next';

import type { CurrentSession } from '../accounts';
import { errorText } from '../feedback/error_text';
import { MIN_PASSWORD_LENGTH, passwordStrength } from './password_checks';
import type { RegisterFormModel } from './RegisterFormView';
import { blockingFlows, cleanUsername, registrationFailureText, userIdPreview } from './registration_rules';
import type { ServerChoice } from './server_choice';
import type { SignInServices } from './sign_in_services';
import { ssoButtons } from './sso_buttons';
import { useOAuthSignIn, useSsoSignIn } from './use_sso_sign_in';
import { useUsernameCheck } from './use_username_check';

export interface RegisterFormProps {
  server: ServerChoice;
  onSignedIn(value: CurrentSession): void;
  onShowLogin(): void;
}

const BLOCKING_NAME_STATES = new Set(['taken', 'reserved', 'invalid']);

/** The registration form's state and actions. */
export function useRegisterForm(
  { server, onSignedIn, onShowLogin }: RegisterFormProps,
  services: SignInServices,
): RegisterFormModel {
  const { t } = useTranslation();
  const [username, setUsername] = useState('');
  const [password, setPassword] = useState('');
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);

  const capabilities = server.capabilities;
  const delegatedAuth = capabilities?.delegatedAuth === true;
  const available = capabilities?.registerStatus === 'available';
  const name = cleanUsername(username);
  const usernameState = useUsernameCheck(name, server.resolvedUrl, available && !delegatedAuth, services);
  const showForm = available && !delegatedAuth;
  const sso = ssoButtons(capabilities);
  const browserFailure = (failure: unknown) => t('welcome.registrationFailed', { error: errorText(failure) });
  const ssoSignIn = useSsoSignIn(server.resolvedUrl, services, onSignedIn, browserFailure);
  const oauthSignIn = useOAuthSignIn(server.resolvedUrl, services, true, onSignedIn, browserFailure);

  const submit = async () => {
    if (busy) return;
    if (name === '' || password === '') {
      setError(t('welcome.fillAllFields'));
      return;
    }
    const blocked = blockingFlows(capabilities?.registerFlows ?? []);
    if (blocked !== null) {
      setError(t('welcome.additionalVerification', { names: blocked }));
      return;
    }
    setBusy(true);
    setError(null);
    try {
      onSignedIn(await services.registerAccount(server.resolvedUrl, name, password));
    } catch (failure) {
      setError(registrationFailureText(failure, errorText(failure)));
      setBusy(false);
    }
  };

  return {
    server,
    checking: server.loading && !capabilities,
    showForm,
    username,
    password,
    setUsername,
    setPassword,
    usernameState,
    userIdPreview: userIdPreview(username, server.address),
    passwordStrength: password.length >= MIN_PASSWORD_LENGTH ? passwordStrength(password) : null,
    canSubmit: name !== '' && password.length >= MIN_PASSWORD_LENGTH && !BLOCKING_NAME_STATES.has(usernameState),
    busy,
    error,
    onSubmit: () => void submit(),
    delegatedAuth,
    oauth: oauthSignIn,
    onOidcRegister: () => oauthSignIn.start(null),
    ssoButtons: sso,
    sso: ssoSignIn,
    status: showForm || delegatedAuth || sso.length > 0 || !capabilities ? null : statusOf(capabilities),
    onShowLogin,
  };
}

function statusOf(capabilities: NonNullable<ServerChoice['capabilities']>): RegisterFormModel['status'] {
  if (capabilities.registerStatus === 'rateLimited') return 'rateLimited';
  if (capabilities.discoveryStatus === 'unreachable') return 'unreachable';
  if (capabilities.discoveryStatus === 'wellKnownInvalid') return 'wellKnownInvalid';
  return 'unavailable';
}
