/** Sanitised HTML drawn as a message body: the page builds the nodes itself, then loads the
 * `mxc://` pictures through the authenticated loader and wires pills, spoilers and copy
 * buttons by reference. */
import { useContext, useLayoutEffect, useRef } from 'react';
import { useTranslation } from 'react-i18next';

import { classNames } from '../kit/class_names';
import { fetchMxcBlobUrl } from '../media/mxc_loader';
import { usePreferences } from '../settings/preferences';
import { MediaSourceContext } from '../media/use_mxc_image';
import { buildBody } from './body_dom';
import { isOnLink } from './link_target';
import { EmoticonsContext } from './use_room_emoticons';

export interface RichTextProps {
  html: string;
  ownUserId: string;
  className?: string;
  onPill?(userId: string, anchor: HTMLElement): void;
}

/** `action` on a click, Enter or Space; `passes` lets a click through to the page instead. */
function onActivate(element: HTMLElement, action: () => void, passes: (event: Event) => boolean = () => false): void {
  element.addEventListener('click', (event) => {
    if (passes(event)) return;
    // A link inside (a hidden spoiler's) is not followed by the click that reveals it.
    event.preventDefault();
    event.stopPropagation();
    action();
  });
  element.addEventListener('keydown', (event) => {
    if (passes(event)) return;
    if (event.key === 'Enter' || event.key === ' ') {
      event.preventDefault();
      action();
    }
  });
}

export function RichText({ html, ownUserId, className, onPill }: RichTextProps) {
  const { t } = useTranslation();
  const root = useRef<HTMLDivElement>(null);
  const media = useContext(MediaSourceContext);
  const emoticons = useContext(EmoticonsContext);
  const [{ prettifyLinks: prettify }] = usePreferences();
  const pillHandler = useRef(onPill);
  pillHandler.current = onPill;

  useLayoutEffect(() => {
    const container = root.current;
    if (!container) return;
    const parts = buildBody(html, {
      ownUserId,
      mentions: true,
      texts: { code: t('timeline.code'), copy: t('common.copy'), copied: t('common.copied'), spoiler: t('timeline.spoiler') },
      emoticons,
      prettify,
    });
    for (const { element, userId } of parts.pills) onActivate(element, () => pillHandler.current?.(userId, element));
    for (const spoiler of parts.spoilers) {
      // Once revealed, a link inside it is the page's link handler's, like any other link.
      const revealed = (event: Event) => spoiler.hasAttribute('data-mx-spoiler-revealed') && isOnLink(event.target);
      onActivate(spoiler, () => spoiler.setAttribute('data-mx-spoiler-revealed', 'true'), revealed);
    }
    for (const { element, text } of parts.copyButtons) {
      element.addEventListener('click', (event) => {
        event.stopPropagation();
        void navigator.clipboard?.writeText(text).then(() => (element.textContent = t('common.copied')), () => {});
      });
    }
    for (const { element } of parts.images) {
      element.addEventListener('load', () => element.setAttribute('data-media-loaded', 'true'), { once: true });
    }
    container.replaceChildren(parts.fragment);
    if (media) {
      for (const { element, mxc } of parts.images) {
        void fetchMxcBlobUrl(media.client, media.sniff, mxc).then((url) => {
          if (url && element.isConnected) element.src = url;
        });
      }
    }
    return () => container.replaceChildren();
  }, [html, ownUserId, media, t, emoticons, prettify]);

  return <div ref={root} className={classNames('hv-rich-text', className)} />;
}
