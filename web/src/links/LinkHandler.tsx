import { useEffect, useMemo, useRef } from 'react';
import { useStore } from 'jotai';
import { useTranslation } from 'react-i18next';
import { useNavigate } from 'react-router';

import { PENDING_LINK_KEY } from '../app/pending_link';
import { errorText, useConfirm, useToast } from '../feedback';
import type { HalvorClient } from '../rpc';
import { roomsAtom } from '../state/rooms';
import { useAllSpaces, useRoomsLoaded } from '../spaces/live_state';
import { openLink, type LinkContext } from './open_link';
import { parseMatrixUri, parsePermalinkFragment, parsePermalinkUrl, type PermalinkTarget } from './permalink';

/** Takes the link that waited for sign-in out of session storage (it is removed). */
export function takePendingLink(storage: Storage = sessionStorage): string | null {
  let text: string | null;
  try {
    text = storage.getItem(PENDING_LINK_KEY);
    storage.removeItem(PENDING_LINK_KEY);
  } catch {
    return null;
  }
  if (text === null) return null;
  try {
    const value: unknown = JSON.parse(text);
    return typeof value === 'string' ? value : null;
  } catch {
    return null;
  }
}

/** The target of a clicked anchor: a permalink or a `matrix:` URI; null for anything else. */
export function clickedTarget(href: string): PermalinkTarget | null {
  return href.toLowerCase().startsWith('matrix:') ? parseMatrixUri(href) : parsePermalinkUrl(href);
}

/** A plain primary click that nothing handled yet. */
function isPlainClick(event: MouseEvent): boolean {
  return !event.defaultPrevented && event.button === 0 && !event.ctrlKey && !event.metaKey && !event.shiftKey && !event.altKey;
}

/** Whether following the address would leave for a scheme the page never navigates to. */
function isForbiddenScheme(href: string): boolean {
  try {
    const { protocol } = new URL(href, window.location.href);
    return !['http:', 'https:', 'mailto:'].includes(protocol) && protocol !== window.location.protocol;
  } catch {
    return true;
  }
}

/** The signed-in layout's link handling: permalink clicks open inside the page, other schemes
 * than the web's are never followed, and a link that waited for sign-in opens once the client
 * has loaded. */
export function LinkHandler({ client }: { client: HalvorClient }) {
  const { t } = useTranslation();
  const navigate = useNavigate();
  const confirm = useConfirm();
  const toast = useToast();
  const store = useStore();
  const spaces = useAllSpaces();
  const loaded = useRoomsLoaded();

  // The rooms are read when a link is followed: following every message would draw the
  // handler again each time.
  const latest = useRef({ spaces });
  latest.current = { spaces };

  const context = useMemo<LinkContext>(
    () => ({
      ownUserId: client.userId<string>(),
      get rooms() {
        return store.get(roomsAtom);
      },
      get spaces() {
        return latest.current.spaces;
      },
      resolveAlias: (alias) => client.resolveAlias(alias),
      join: (id, via) => client.join(id, via),
      roomDetails: (roomId) => client.roomDetails(roomId),
      startDm: (userId) => client.startDm(userId),
      confirm: (question) =>
        question.kind === 'startDm'
          ? confirm({
              title: t('link.startDmTitle'),
              message: t('link.startDmMessage', { user: question.user }),
              confirmLabel: t('link.startDm'),
            })
          : confirm({
              title: t('link.joinTitle'),
              message: t('link.joinMessage', { room: question.room }),
              confirmLabel: t('link.join'),
            }),
      navigate: (path, state) => navigate(path, state ? { state } : undefined),
      failed: (error) => toast.error(t('link.failed', { error: errorText(error) })),
    }),
    [client, confirm, navigate, t, toast, store],
  );

  // Clicks on links anywhere in the page: handled after the views' own handlers, and before
  // the desktop bridge sends web addresses to the system browser.
  useEffect(() => {
    const onClick = (event: MouseEvent) => {
      const anchor = (event.target as Element | null)?.closest?.('a[href]');
      if (!anchor || anchor.hasAttribute('download') || !isPlainClick(event)) return;
      const href = anchor.getAttribute('href') ?? '';
      const target = clickedTarget(href);
      if (target) {
        event.preventDefault();
        void openLink(target, context, anchor);
      } else if (isForbiddenScheme(href)) {
        event.preventDefault();
      }
    };
    const body = document.body;
    body.addEventListener('click', onClick);
    return () => body.removeEventListener('click', onClick);
  }, [context]);

  // The link that waited for sign-in, once the client and its room list have loaded.
  useEffect(() => {
    if (!loaded) return;
    const fragment = takePendingLink();
    const target = fragment === null ? null : parsePermalinkFragment(fragment);
    if (target) void openLink(target, context);
  }, [loaded, context]);

  return null;
}
