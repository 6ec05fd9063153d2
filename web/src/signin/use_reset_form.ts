import { useState } from 'react';
import { useTranslation } from 'react-i18next';

import { errorText } from '../feedback/error_text';
import { makeClientSecret } from './client_secret';
import { passwordRequirements } from './password_checks';
import type { ResetFormModel } from './ResetPasswordFormView';
import type { ServerChoice } from './server_choice';
import type { SignInServices } from './sign_in_services';

export interface ResetFormProps {
  server: ServerChoice;
  onShowLogin(): void;
}

export type ResetStep = 'email' | 'password' | 'done';

function errcodeOf(error: unknown): unknown {
  return (error as { errcode?: unknown } | null)?.errcode;
}

/** The password-reset form: an e-mail link first, then the new password. */
export function useResetForm({ server, onShowLogin }: ResetFormProps, services: SignInServices): ResetFormModel {
  const { t } = useTranslation();
  const [clientSecret] = useState(() => makeClientSecret());
  const [step, setStep] = useState<ResetStep>('email');
  const [email, setEmail] = useState('');
  const [password, setPassword] = useState('');
  const [confirmation, setConfirmation] = useState('');
  const [sessionId, setSessionId] = useState('');
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [notice, setNotice] = useState<string | null>(null);

  const capabilities = server.capabilities;
  const portal = capabilities?.delegatedAuth ? capabilities.accountManagementUri : undefined;
  const requirements = passwordRequirements(password);

  const run = async (task: () => Promise<void>, failureText: (failure: unknown) => string) => {
    setBusy(true);
    setError(null);
    try {
      await services.connect();
      await task();
    } catch (failure) {
      setError(failureText(failure));
    } finally {
      setBusy(false);
    }
  };

  const sendCode = () => {
    if (busy) return;
    const address = email.trim();
    if (address === '') {
      setError(t('welcome.emailRequired'));
      return;
    }
    void run(
      async () => {
        setSessionId(await services.requestPasswordReset(server.resolvedUrl, address, clientSecret, 1));
        setStep('password');
        setNotice(t('welcome.resetLinkSent'));
      },
      (failure) => (errcodeOf(failure) === 'M_UNRECOGNIZED' ? t('welcome.resetNotSupported') : errorText(failure)),
    );
  };

  const complete = () => {
    if (busy) return;
    if (password === '' || confirmation === '') return setError(t('welcome.fillAllFields'));
    if (password !== confirmation) return setError(t('welcome.passwordMismatch'));
    if (!Object.values(requirements).every(Boolean)) return setError(t('welcome.passwordRequirements.title'));
    void run(
      async () => {
        await services.resetPassword(server.resolvedUrl, password, clientSecret, sessionId, true);
        setStep('done');
        setNotice(null);
      },
      (failure) => (errcodeOf(failure) === 'M_UNAUTHORIZED' ? t('welcome.resetClickLinkFirst') : errorText(failure)),
    );
  };

  return {
    server,
    serverLocked: step !== 'email',
    portal: portal ?? null,
    onOpenPortal: () => {
      if (portal) void services.openExternal(portal).catch((failure) => setError(errorText(failure)));
    },
    step,
    email,
    setEmail,
    password,
    setPassword,
    confirmation,
    setConfirmation,
    requirements,
    busy,
    error,
    notice,
    onSendCode: sendCode,
    onComplete: complete,
    onShowLogin,
  };
}
