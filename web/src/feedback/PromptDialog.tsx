import { useAtom } from 'jotai';
import { useEffect, useState } from 'react';
import { useTranslation } from 'react-i18next';

import { Button } from '../kit/Button';
import { AUTOFOCUS_ATTRIBUTE, Dialog } from '../kit/Dialog';
import { Input } from '../kit/Input';
import { promptAtom, type PromptOptions } from './feedback_state';

export interface PromptDialogViewProps {
  request: PromptOptions | null;
  onAnswer: (value: string | null) => void;
}

export function PromptDialogView({ request, onAnswer }: PromptDialogViewProps) {
  const { t } = useTranslation();
  const [value, setValue] = useState(request?.defaultValue ?? '');
  useEffect(() => {
    setValue(request?.defaultValue ?? '');
  }, [request]);
  if (!request) return null;
  return (
    <Dialog
      open
      size="sm"
      title={request.title}
      onClose={() => onAnswer(null)}
      footer={
        <>
          <Button variant="secondary" onClick={() => onAnswer(null)}>
            {t('common.cancel')}
          </Button>
          <Button onClick={() => onAnswer(value)}>{t('common.ok')}</Button>
        </>
      }
    >
      {request.message && <p className="hv-dialog-text">{request.message}</p>}
      <Input
        value={value}
        aria-label={request.title}
        onChange={(event) => setValue(event.target.value)}
        onKeyDown={(event) => {
          if (event.key === 'Enter') {
            event.preventDefault();
            onAnswer(value);
          }
        }}
        {...{ [AUTOFOCUS_ATTRIBUTE]: true }}
      />
    </Dialog>
  );
}

/** The page's prompt dialog; mounted once by the layout, asked through `usePrompt`. */
export function PromptDialog() {
  const [request, setRequest] = useAtom(promptAtom);
  return (
    <PromptDialogView
      request={request}
      onAnswer={(value) => {
        request?.resolve(value);
        setRequest(null);
      }}
    />
  );
}
