import { useEffect, useState } from 'react';
import { useTranslation } from 'react-i18next';

import { Button } from './Button';
import { AUTOFOCUS_ATTRIBUTE, Dialog } from './Dialog';
import { TextArea } from './Input';

export interface ReportMessageModalProps {
  open: boolean;
  /** The trimmed reason (possibly empty) on reporting, null when cancelled or closed. */
  onAnswer: (reason: string | null) => void;
}

/** Asks for the reason of a report of a message. */
export function ReportMessageModal({ open, onAnswer }: ReportMessageModalProps) {
  const { t } = useTranslation();
  const [reason, setReason] = useState('');
  useEffect(() => {
    if (open) setReason('');
  }, [open]);
  return (
    <Dialog
      open={open}
      onClose={() => onAnswer(null)}
      title={t('timeline.reportTitle')}
      size="lg"
      footer={
        <>
          <Button variant="secondary" onClick={() => onAnswer(null)}>
            {t('common.cancel')}
          </Button>
          <Button variant="danger" onClick={() => onAnswer(reason.trim())}>
            {t('timeline.report')}
          </Button>
        </>
      }
    >
      <p className="hv-dialog-text">{t('timeline.reportDesc')}</p>
      <TextArea
        label={t('timeline.reportReasonLabel')}
        placeholder={t('timeline.reportReasonPlaceholder')}
        rows={4}
        value={reason}
        onChange={(event) => setReason(event.target.value)}
        {...{ [AUTOFOCUS_ATTRIBUTE]: true }}
      />
    </Dialog>
  );
}
