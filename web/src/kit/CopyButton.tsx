import { useEffect, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';

import { Button, type ButtonProps } from './Button';

/** How long the button says whether the copy worked. */
export const COPY_FEEDBACK_MS = 1_200;

export interface CopyButtonProps extends Omit<ButtonProps, 'onClick' | 'children'> {
  text: string;
  label?: string;
}

/** Copies the text to the clipboard and says so (or that it failed) for a moment. */
export function CopyButton({ text, label, variant = 'secondary', ...rest }: CopyButtonProps) {
  const { t } = useTranslation();
  const [outcome, setOutcome] = useState<'copied' | 'failed' | null>(null);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  useEffect(() => () => {
    if (timer.current !== null) clearTimeout(timer.current);
  }, []);

  const copy = async () => {
    let copied: boolean;
    try {
      await navigator.clipboard.writeText(text);
      copied = true;
    } catch {
      copied = false;
    }
    setOutcome(copied ? 'copied' : 'failed');
    if (timer.current !== null) clearTimeout(timer.current);
    timer.current = setTimeout(() => setOutcome(null), COPY_FEEDBACK_MS);
  };

  const shown =
    outcome === 'copied' ? t('common.copied') : outcome === 'failed' ? t('common.copyFailed') : (label ?? t('common.copy'));
  return (
    <Button {...rest} variant={variant} onClick={copy}>
      {shown}
    </Button>
  );
}
