/** The new recovery key, shown once: copy it, save it as a file. The dialog cannot be dismissed
 * until the file was saved; a failed save says why and may be tried again, and once a save has
 * failed a copied key lets the person go on, so that a folder that cannot be written to never
 * keeps them in the dialog. */
import { useAtom } from 'jotai';
import { useEffect, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';

import { errorText } from '../feedback/error_text';
import { Button } from '../kit/Button';
import { Dialog } from '../kit/Dialog';
import { RECOVERY_DIALOG_LAYER, recoveryKeyModalAtom, type RecoveryKeyShown } from './recovery_dialog_state';
import { saveRecoveryKeyFile, type SavedFile } from './recovery_key_file';
import './recovery.css';

/** How long the copy button says the key was copied. */
export const COPIED_FOR_MS = 2_000;

type SaveState = { phase: 'idle' } | { phase: 'saving' } | { phase: 'saved'; file: SavedFile } | { phase: 'failed'; error: string };

export interface RecoveryKeyModalViewProps {
  shown: RecoveryKeyShown;
  onClose(): void;
  save?: (recoveryKey: string) => Promise<SavedFile>;
}

export function RecoveryKeyModalView({ shown, onClose, save = saveRecoveryKeyFile }: RecoveryKeyModalViewProps) {
  const { t } = useTranslation();
  const [copied, setCopied] = useState(false);
  const [everCopied, setEverCopied] = useState(false);
  const [saveEverFailed, setSaveEverFailed] = useState(false);
  const [saving, setSaving] = useState<SaveState>({ phase: 'idle' });
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  useEffect(() => () => clearTimeout(timer.current), []);

  const copy = async () => {
    try {
      await navigator.clipboard.writeText(shown.recoveryKey);
    } catch {
      return;
    }
    setCopied(true);
    setEverCopied(true);
    clearTimeout(timer.current);
    timer.current = setTimeout(() => setCopied(false), COPIED_FOR_MS);
  };
  const saveFile = async () => {
    setSaving({ phase: 'saving' });
    try {
      setSaving({ phase: 'saved', file: await save(shown.recoveryKey) });
    } catch (failure) {
      setSaving({ phase: 'failed', error: errorText(failure) });
      setSaveEverFailed(true);
    }
  };

  const saved = saving.phase === 'saved';
  const mayClose = saved || (saveEverFailed && everCopied);
  return (
    <Dialog
      open
      layer={RECOVERY_DIALOG_LAYER}
      size="md"
      className="hv-recovery-key-dialog"
      title={shown.isRegenerating ? t('settings.keyBackup.newRecoveryKeyGenerated') : t('settings.keyBackup.yourRecoveryKey')}
      footer={
        <Button disabled={!mayClose} onClick={onClose}>
          {t('settings.keyBackup.savedConfirmButton')}
        </Button>
      }
    >
      <div className="hv-recovery-warning" role="note">
        {shown.isRegenerating ? (
          <>
            <strong>{t('settings.keyBackup.oldKeyInvalid')}</strong> {t('settings.keyBackup.oldKeyWarningBody')}
          </>
        ) : (
          t('settings.keyBackup.storeKeyWarning')
        )}
      </div>
      <code className="hv-recovery-key" aria-label={t('settings.keyBackup.yourRecoveryKey')}>
        {shown.recoveryKey}
      </code>
      <div className="hv-recovery-key-actions">
        <Button variant="secondary" onClick={() => void copy()}>
          {copied ? t('settings.keyBackup.copied') : t('settings.keyBackup.copyKey')}
        </Button>
        <Button
          variant={saved ? 'secondary' : 'primary'}
          loading={saving.phase === 'saving'}
          keepLabelWhileLoading
          onClick={() => void saveFile()}
        >
          {saving.phase === 'failed' ? t('common.retry') : t('settings.keyBackup.downloadKey')}
        </Button>
      </div>
      {saving.phase === 'saved' && (
        <p className="hv-recovery-saved" role="status">
          {saving.file.where === 'path'
            ? t('settings.keyBackup.savedTo', { path: saving.file.path })
            : t('settings.keyBackup.savedInBrowser')}
        </p>
      )}
      {saving.phase === 'failed' && (
        <p className="hv-recovery-error" role="alert">
          {t('settings.keyBackup.saveFailed', { error: saving.error })}
        </p>
      )}
    </Dialog>
  );
}

export function RecoveryKeyModal() {
  const [shown, setShown] = useAtom(recoveryKeyModalAtom);
  return shown ? <RecoveryKeyModalView shown={shown} onClose={() => setShown(null)} /> : null;
}
