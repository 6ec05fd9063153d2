/** "Set a custom status": the text (Enter saves) and when it clears itself. */
import type { TFunction } from 'i18next';
import { useAtom } from 'jotai';
import { useState, type FormEvent } from 'react';
import { useTranslation } from 'react-i18next';

import { AUTOFOCUS_ATTRIBUTE, Dialog } from '../../kit/Dialog';
import { Button } from '../../kit/Button';
import { Input } from '../../kit/Input';
import { Select } from '../../kit/Select';
import {
  CLEAR_AFTER_CHOICES,
  expiryFor,
  initialClearAfter,
  STATUS_MAX_LENGTH,
  type ClearAfter,
  type CustomStatus,
} from './custom_status';
import { customStatusDialogOpenAtom } from './custom_status_open';
import './account.css';
import { useOwnCustomStatus } from './use_custom_status';

function clearAfterLabel(choice: ClearAfter, t: TFunction): string {
  switch (choice) {
    case 'today':
      return t('status.clearToday');
    case 'hours4':
      return t('status.clearHours', { count: 4 });
    case 'hours1':
      return t('status.clearHours', { count: 1 });
    case 'minutes30':
      return t('status.clearMinutes', { count: 30 });
    case 'never':
      return t('status.clearNever');
  }
}

export interface CustomStatusFormProps {
  existing: CustomStatus | null;
  onSave(text: string, expiresAt: number | null): void;
  onClear(): void;
  onCancel(): void;
}

export function CustomStatusForm({ existing, onSave, onClear, onCancel }: CustomStatusFormProps) {
  const { t } = useTranslation();
  const [text, setText] = useState(existing?.text ?? '');
  const [clearAfter, setClearAfter] = useState<ClearAfter>(() => initialClearAfter(existing));
  const submit = (event: FormEvent) => {
    event.preventDefault();
    onSave(text, expiryFor(clearAfter, Date.now()));
  };
  return (
    <form className="hv-status-form" onSubmit={submit}>
      <Input
        label={t('status.whatsUp')}
        value={text}
        maxLength={STATUS_MAX_LENGTH}
        placeholder={t('status.placeholder')}
        onChange={(event) => setText(event.target.value)}
        {...{ [AUTOFOCUS_ATTRIBUTE]: '' }}
      />
      <label className="hv-status-clear-after">
        <span className="hv-field-label">{t('status.clearAfter')}</span>
        <Select
          value={clearAfter}
          label={t('status.clearAfter')}
          options={CLEAR_AFTER_CHOICES.map((choice) => ({ value: choice, label: clearAfterLabel(choice, t) }))}
          onChange={setClearAfter}
        />
      </label>
      <div className="hv-status-buttons">
        {existing && (
          <Button type="button" variant="ghost" onClick={onClear}>
            {t('status.clearStatus')}
          </Button>
        )}
        <span className="hv-status-spacer" />
        <Button type="button" variant="secondary" onClick={onCancel}>
          {t('common.cancel')}
        </Button>
        <Button type="submit">{t('common.save')}</Button>
      </div>
    </form>
  );
}

/** The dialog while it is open, mounted once for the page. */
export function CustomStatusDialog() {
  const { t } = useTranslation();
  const [open, setOpen] = useAtom(customStatusDialogOpenAtom);
  const own = useOwnCustomStatus();
  if (!open) return null;
  const close = () => setOpen(false);
  return (
    <Dialog open onClose={close} title={t('status.setCustomStatus')} size="sm" layer={1} className="hv-status-dialog">
      <CustomStatusForm
        existing={own.status}
        onSave={(text, expiresAt) => {
          close();
          void own.set(text, expiresAt);
        }}
        onClear={() => {
          close();
          void own.clear();
        }}
        onCancel={close}
      />
    </Dialog>
  );
}
