/** The user profile popup: one at a time for the page, opened from any place that shows a user. */
import type { Placement } from '@floating-ui/react';
import { atom } from 'jotai';

export interface ProfileRequest {
  userId: string;
  roomId: string | null;
  anchorRect: { top: number; left: number; width: number; height: number };
  placement?: Placement;
  source?: 'userpanel';
}

export const profilePopupAtom = atom<ProfileRequest | null>(null);

export function anchorRectOf(element: Element): ProfileRequest['anchorRect'] {
  const rect = element.getBoundingClientRect();
  return { top: rect.top, left: rect.left, width: rect.width, height: rect.height };
}
