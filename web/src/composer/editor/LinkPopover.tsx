/** Asks for a link's address beside the toolbar: Enter applies, Escape or a press outside cancels. */
import { useState, type KeyboardEvent } from 'react';
import { useTranslation } from 'react-i18next';

import { Input } from '../../kit/Input';
import { Popover } from '../../kit/Popover';

export function LinkPopover({
  anchor,
  initialUrl,
  onApply,
  onCancel,
}: {
  anchor: Element | null;
  initialUrl: string;
  onApply(url: string): void;
  onCancel(): void;
}) {
  const { t } = useTranslation();
  const [url, setUrl] = useState(initialUrl);
  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key === 'Enter') {
      event.preventDefault();
      if (url.trim()) onApply(url.trim());
      else onCancel();
    }
  };
  return (
    <Popover anchor={anchor} open onClose={onCancel} placement="top-start" className="hv-link-popover">
      <Input
        label={t('composer.enterUrl')}
        placeholder="https://"
        value={url}
        autoFocus
        onChange={(event) => setUrl(event.target.value)}
        onKeyDown={onKeyDown}
      />
    </Popover>
  );
}
