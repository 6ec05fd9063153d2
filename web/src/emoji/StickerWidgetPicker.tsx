/** The user's sticker-picker widget in a sandboxed frame. It is granted only sticker sending;
 * a sticker it sends goes into the conversation with the composer's reply and thread context. */
import { useEffect, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';

import { timelineFor } from '../composer/timeline_access';
import { errorText, useToast } from '../feedback';
import { guardWidgetMessages, widgetTheme } from '../room_settings/widget_open';
import type { SendContext } from './send_context';
import { widgetStickerContent, withStickerContext } from './sticker_content';

export interface StickerWidget {
  url: string;
  name?: string | null;
}

const WIDGET_ID = 'stickerpicker';
const STICKER_CAPABILITY = 'm.sticker';

/** The widget's address with the page's theme, unless it names one already. */
export function stickerWidgetAddress(url: string, theme: 'light' | 'dark'): string {
  if (url.includes('theme=')) return url;
  return `${url}${url.includes('?') ? '&' : '?'}theme=${theme}`;
}

export function StickerWidgetPicker({ widget, send, onClose }: { widget: StickerWidget; send: SendContext; onClose(): void }) {
  const { t } = useTranslation();
  const toast = useToast();
  const frame = useRef<HTMLIFrameElement>(null);
  const [loaded, setLoaded] = useState(false);
  const address = stickerWidgetAddress(widget.url, widgetTheme());
  const sendRef = useRef(send);
  sendRef.current = send;

  useEffect(() => {
    const element = frame.current;
    if (!element) return;
    const origin = new URL(address).origin;
    const unguard = guardWidgetMessages(element, WIDGET_ID, origin);
    let stop = () => undefined as void;
    let live = true;
    void import('matrix-widget-api').then(({ ClientWidgetApi, Widget, WidgetDriver }) => {
      if (!live) return;
      class StickerOnly extends WidgetDriver {
        override validateCapabilities(requested: Set<string>): Promise<Set<string>> {
          return Promise.resolve(new Set([...requested].filter((capability) => capability === STICKER_CAPABILITY)));
        }
      }
      const definition = { id: WIDGET_ID, creatorUserId: send.ownUserId, type: 'm.stickerpicker', url: address, name: widget.name || 'Stickers', data: {} };
      const api = new ClientWidgetApi(new Widget(definition), element, new StickerOnly());
      api.on(`action:${STICKER_CAPABILITY}`, (event: CustomEvent<{ data: unknown }>) => {
        event.preventDefault();
        api.transport.reply(event.detail as never, {});
        const content = widgetStickerContent(event.detail.data);
        if (!content) return;
        const context = sendRef.current;
        onClose();
        timelineFor(context.client, context.roomId, context.threadId)
          .then((timeline) => timeline.sendEvent('m.sticker', withStickerContext(content, context)))
          .then(() => context.onClearReply())
          .catch((error) => toast.error(t('room.settings.widgets.stickerSendFailed', { error: errorText(error) })));
      });
      stop = () => api.stop();
    });
    return () => {
      live = false;
      stop();
      unguard();
    };
    // The frame is set up once per address.
  }, [address]);

  return (
    <div className="hv-sticker-widget" data-testid="sticker-picker">
      {!loaded && <p className="hv-ep-state">{t('common.loading')}</p>}
      <iframe
        ref={frame}
        className="hv-sticker-widget-frame"
        title={widget.name || t('room.settings.widgets.stickers')}
        src={address}
        sandbox="allow-scripts allow-same-origin allow-forms allow-popups"
        allow="clipboard-write"
        onLoad={() => setLoaded(true)}
        hidden={!loaded}
      />
    </div>
  );
}
