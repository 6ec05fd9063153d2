/** The re-authentication dialog of an identity reset: the password form (with single sign-on
 * when the server offers it), or the approval form when the server wants the reset approved
 * on its account page. Closing either form by other means answers cancel. */
import { useAtomValue } from 'jotai';
import { useState, type FormEvent } from 'react';
import { useTranslation } from 'react-i18next';

import { openExternal } from '../desktop/external_link';
import { Button } from '../kit/Button';
import { AUTOFOCUS_ATTRIBUTE, Dialog } from '../kit/Dialog';
import { Input } from '../kit/Input';
import { shell } from '../shell';
import { RECOVERY_DIALOG_LAYER, uiaDialogAtom, type UiaDialogState } from './recovery_dialog_state';
import './recovery.css';

type PasswordForm = Extract<UiaDialogState, { form: 'password' }>;
type ApprovalForm = Extract<UiaDialogState, { form: 'approval' }>;

function PasswordFormView({ state }: { state: PasswordForm }) {
  const { t } = useTranslation();
  const [password, setPassword] = useState('');
  const ready = password.trim() !== '' && !state.busy;
  const submit = (event?: FormEvent) => {
    event?.preventDefault();
    // Sent as typed: spaces at either end may belong to the password.
    if (ready) state.answer({ kind: 'password', password });
  };
  const cancel = () => state.answer({ kind: 'cancel' });
  return (
    <Dialog
      open
      layer={RECOVERY_DIALOG_LAYER}
      size="sm"
      title={t('settings.keyBackup.uiaTitle')}
      onClose={cancel}
      footer={
        <>
          <Button variant="secondary" onClick={cancel}>
            {t('common.cancel')}
          </Button>
          <Button disabled={!ready} loading={state.busy} keepLabelWhileLoading onClick={() => submit()}>
            {t('settings.keyBackup.uiaConfirm')}
          </Button>
        </>
      }
    >
      <form className="hv-uia-form" onSubmit={submit}>
        <p className="hv-dialog-text">{t('settings.keyBackup.uiaDescription')}</p>
        <Input
          type="password"
          autoComplete="current-password"
          label={t('settings.keyBackup.uiaPasswordLabel')}
          value={password}
          disabled={state.busy}
          showPasswordToggle
          error={state.errorKey ? t(state.errorKey) : undefined}
          onChange={(event) => setPassword(event.target.value)}
          {...{ [AUTOFOCUS_ATTRIBUTE]: '' }}
        />
        {state.offerSso && (
          <>
            <div className="hv-uia-or">{t('common.or')}</div>
            <Button variant="secondary" fullWidth disabled={state.busy} onClick={() => state.answer({ kind: 'sso' })}>
              {t('settings.sessions.continueWithSso')}
            </Button>
          </>
        )}
      </form>
    </Dialog>
  );
}

function ApprovalFormView({ state }: { state: ApprovalForm }) {
  const { t } = useTranslation();
  const cancel = () => state.answer('cancel');
  return (
    <Dialog
      open
      layer={RECOVERY_DIALOG_LAYER}
      size="sm"
      title={t('settings.keyBackup.uiaResetTitle')}
      onClose={cancel}
      footer={
        <>
          <Button variant="secondary" onClick={cancel}>
            {t('common.cancel')}
          </Button>
          <Button variant="secondary" onClick={() => state.answer('retry')}>
            {t('common.retry')}
          </Button>
          <Button onClick={() => void openExternal(shell, state.url).catch(() => {})}>{t('settings.keyBackup.uiaResetCta')}</Button>
        </>
      }
    >
      <p className="hv-dialog-text">{t('settings.keyBackup.uiaResetDescription')}</p>
    </Dialog>
  );
}

export function UiaDialogView({ state }: { state: UiaDialogState }) {
  return state.form === 'password' ? <PasswordFormView state={state} /> : <ApprovalFormView state={state} />;
}

export function UiaDialog() {
  const state = useAtomValue(uiaDialogAtom);
  return state ? <UiaDialogView state={state} /> : null;
}
