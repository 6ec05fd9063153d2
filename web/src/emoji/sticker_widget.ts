/** The user's sticker-picker widget: the first entry of the account's widgets whose type is a
 * sticker picker and whose address is `https://`; none otherwise. */
import { useMemo } from 'react';

import { useAccountData } from '../hooks/live_values';
import type { StickerWidget } from './StickerWidgetPicker';

export function stickerWidgetOf(content: unknown): StickerWidget | null {
  if (typeof content !== 'object' || content === null) return null;
  for (const entry of Object.values(content)) {
    const widget = (entry as { content?: { type?: unknown; url?: unknown; name?: unknown } } | null)?.content;
    if (widget?.type === 'm.stickerpicker' && typeof widget.url === 'string' && widget.url.startsWith('https://')) {
      return { url: widget.url, name: typeof widget.name === 'string' ? widget.name : null };
    }
  }
  return null;
}

export function useStickerWidget(): StickerWidget | null {
  const content = useAccountData('m.widgets');
  return useMemo(() => stickerWidgetOf(content), [content]);
}
