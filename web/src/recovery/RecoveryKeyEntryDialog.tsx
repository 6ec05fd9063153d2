/** The dialog where the person types or pastes their recovery key. A key that is not accepted
 * is said so under the field, which keeps the key for correcting. */
import { useAtomValue } from 'jotai';
import { useState, type FormEvent, type KeyboardEvent } from 'react';
import { useTranslation } from 'react-i18next';

import { Button } from '../kit/Button';
import { AUTOFOCUS_ATTRIBUTE, Dialog } from '../kit/Dialog';
import { TextArea } from '../kit/Input';
import { keyEntryAtom, RECOVERY_DIALOG_LAYER, type KeyEntryRequest } from './recovery_dialog_state';
import './recovery.css';

/** The grouped form of a recovery key, as a hint of what to type. */
const KEY_PLACEHOLDER = 'EsTc aBcD eFgH iJkL mNoP qRsT uVwX yZ12 3456 789A bCdE fGhI';

export function RecoveryKeyEntryView({ request }: { request: KeyEntryRequest }) {
  const { t } = useTranslation();
  const [key, setKey] = useState('');
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const ready = key.trim() !== '' && !busy;

  const submit = async (event?: FormEvent) => {
    event?.preventDefault();
    if (!ready) return;
    setBusy(true);
    setError(null);
    const refused = await request.submit(key.trim());
    setBusy(false);
    if (refused) setError(refused);
  };
  // Enter unlocks; a key is one line, pasted or typed.
  const onKeyDown = (event: KeyboardEvent<HTMLTextAreaElement>) => {
    if (event.key === 'Enter' && !event.shiftKey) {
      event.preventDefault();
      void submit();
    }
  };

  return (
    <Dialog
      open
      layer={RECOVERY_DIALOG_LAYER}
      size="md"
      title={t('settings.keyBackup.enterRecoveryKeyTitle')}
      onClose={busy ? undefined : () => request.cancel()}
      footer={
        <>
          <Button variant="secondary" disabled={busy} onClick={() => request.cancel()}>
            {t('common.cancel')}
          </Button>
          <Button disabled={!ready} loading={busy} keepLabelWhileLoading onClick={() => void submit()}>
            {t('settings.keyBackup.restoreBtn')}
          </Button>
        </>
      }
    >
      <form className="hv-recovery-entry" onSubmit={submit}>
        <p className="hv-dialog-text">{t('settings.keyBackup.enterRecoveryKeyNote')}</p>
        <TextArea
          className="hv-recovery-key-field"
          aria-label={t('settings.keyBackup.enterRecoveryKeyTitle')}
          placeholder={KEY_PLACEHOLDER}
          value={key}
          rows={3}
          spellCheck={false}
          autoCapitalize="off"
          autoCorrect="off"
          autoComplete="off"
          disabled={busy}
          error={error}
          onChange={(event) => {
            setKey(event.target.value);
            setError(null);
          }}
          onKeyDown={onKeyDown}
          {...{ [AUTOFOCUS_ATTRIBUTE]: '' }}
        />
      </form>
    </Dialog>
  );
}

/** The key-entry dialog of the page, open while a recovery asks for a key. */
export function RecoveryKeyEntryDialog() {
  const request = useAtomValue(keyEntryAtom);
  return request ? <RecoveryKeyEntryView request={request} /> : null;
}
