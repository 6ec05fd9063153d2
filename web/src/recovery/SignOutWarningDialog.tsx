/** The warning before signing out of the last session that could pass the encrypted history
 * on, with the way to set up recovery first. */
import { useAtomValue } from 'jotai';
import { useTranslation } from 'react-i18next';

import { Button } from '../kit/Button';
import { Dialog } from '../kit/Dialog';
import { RECOVERY_DIALOG_LAYER, signOutWarningAtom, type SignOutWarningAnswer } from './recovery_dialog_state';

export function SignOutWarningView({ onAnswer }: { onAnswer(answer: SignOutWarningAnswer): void }) {
  const { t } = useTranslation();
  return (
    <Dialog
      open
      layer={RECOVERY_DIALOG_LAYER}
      size="sm"
      className="hv-sign-out-warning"
      title={t('signOutWarning.title')}
      onClose={() => onAnswer('cancel')}
      footer={
        <>
          <Button variant="danger" onClick={() => onAnswer('signOut')}>
            {t('signOutWarning.signOutAnyway')}
          </Button>
          <Button onClick={() => onAnswer('setUp')}>{t('signOutWarning.setUp')}</Button>
        </>
      }
    >
      <p className="hv-dialog-text">{t('signOutWarning.body')}</p>
    </Dialog>
  );
}

export function SignOutWarningDialog() {
  const request = useAtomValue(signOutWarningAtom);
  return request ? <SignOutWarningView onAnswer={(answer) => request.answer(answer)} /> : null;
}
