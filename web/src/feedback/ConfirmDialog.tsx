import { useAtom } from 'jotai';
import type { KeyboardEvent } from 'react';
import { useTranslation } from 'react-i18next';

import { Button } from '../kit/Button';
import { Dialog } from '../kit/Dialog';
import { confirmAtom, type ConfirmOptions } from './feedback_state';

/** Confirmation dialogs stand above other dialogs. */
export const CONFIRM_LAYER = 10;

/** Enter confirms, except where Enter means something of its own. */
function enterConfirms(target: EventTarget | null): boolean {
  if (!(target instanceof HTMLElement)) return true;
  return !target.closest('input, textarea, select, button, [contenteditable="true"], [contenteditable=""]');
}

export interface ConfirmDialogViewProps {
  request: ConfirmOptions | null;
  onAnswer: (confirmed: boolean) => void;
}

export function ConfirmDialogView({ request, onAnswer }: ConfirmDialogViewProps) {
  const { t } = useTranslation();
  if (!request) return null;
  const confirmVariant = request.danger ? 'danger' : request.cancelPrimary ? 'secondary' : 'primary';
  const confirmLabel = request.confirmLabel ?? (request.alert ? t('common.ok') : t('common.confirm'));
  const onKeyDown = (event: KeyboardEvent) => {
    if (event.key === 'Enter' && enterConfirms(event.target)) {
      event.preventDefault();
      onAnswer(true);
    }
  };
  return (
    <Dialog
      open
      size="sm"
      layer={CONFIRM_LAYER}
      title={request.title}
      onClose={() => onAnswer(false)}
      onKeyDown={onKeyDown}
      footer={
        <>
          {!request.alert && (
            <Button variant={request.cancelPrimary ? 'primary' : 'secondary'} onClick={() => onAnswer(false)}>
              {request.cancelLabel ?? t('common.cancel')}
            </Button>
          )}
          <Button variant={confirmVariant} onClick={() => onAnswer(true)}>
            {confirmLabel}
          </Button>
        </>
      }
    >
      <p className="hv-dialog-text">{request.message}</p>
    </Dialog>
  );
}

/** The page's confirmation dialog; mounted once by the layout, asked through `useConfirm`. */
export function ConfirmDialog() {
  const [request, setRequest] = useAtom(confirmAtom);
  return (
    <ConfirmDialogView
      request={request}
      onAnswer={(confirmed) => {
        request?.resolve(confirmed);
        setRequest(null);
      }}
    />
  );
}
