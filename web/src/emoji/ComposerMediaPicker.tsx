/** The composer's media picker: a popover with the Emoji, Stickers and GIF tabs. A pick closes
 * it; a click outside or Escape too. */
import { useState } from 'react';
import { useTranslation } from 'react-i18next';

import { errorText, useToast } from '../feedback';
import { classNames } from '../kit/class_names';
import { Popover } from '../kit/Popover';
import { EmojiPicker } from './EmojiPicker';
import { GifPicker } from './GifPicker';
import { NativeStickerPicker } from './NativeStickerPicker';
import type { SendContext } from './send_context';
import { sendGif } from './send_gif';
import { StickerWidgetPicker, type StickerWidget } from './StickerWidgetPicker';
import './pickers.css';

export type MediaTab = 'emoji' | 'stickers' | 'gif';

export interface ComposerMediaPickerProps {
  anchor: HTMLElement;
  tab: MediaTab;
  send: SendContext;
  stickerWidget: StickerWidget | null;
  onPickEmoji(text: string, url?: string): void;
  onSendingGif(sending: boolean): void;
  onClose(): void;
}

const TABS = [
  { id: 'emoji', label: 'composer.emoji' },
  { id: 'stickers', label: 'composer.stickers' },
  { id: 'gif', label: 'composer.gif' },
] as const satisfies readonly { id: MediaTab; label: string }[];

export default function ComposerMediaPicker({ anchor, tab: initialTab, send, stickerWidget, onPickEmoji, onSendingGif, onClose }: ComposerMediaPickerProps) {
  const { t } = useTranslation();
  const toast = useToast();
  const [tab, setTab] = useState(initialTab);

  const pickGif = (url: string) => {
    onClose();
    onSendingGif(true);
    sendGif(url, send)
      .catch((error) => toast.error(t('room.settings.widgets.stickerSendFailed', { error: errorText(error) })))
      .finally(() => onSendingGif(false));
  };

  return (
    <Popover anchor={anchor} open onClose={onClose} placement="top-end" className="hv-ep-popover hv-media-picker">
      <div className="hv-media-tabs" role="tablist" aria-label={t('composer.emoji')}>
        {TABS.map(({ id, label }) => (
          <button key={id} type="button" role="tab" aria-selected={tab === id} className={classNames('hv-media-tab', tab === id && 'hv-media-tab-active')} onClick={() => setTab(id)}>
            {t(label)}
          </button>
        ))}
      </div>
      <div role="tabpanel" className="hv-media-panel">
        {tab === 'emoji' && <EmojiPicker roomId={send.roomId} onPick={onPickEmoji} onClose={onClose} />}
        {tab === 'stickers' &&
          (stickerWidget ? <StickerWidgetPicker widget={stickerWidget} send={send} onClose={onClose} /> : <NativeStickerPicker send={send} onClose={onClose} />)}
        {tab === 'gif' && <GifPicker onPick={pickGif} />}
      </div>
    </Popover>
  );
}
