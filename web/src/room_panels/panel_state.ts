/** The right-hand side panel of the room view: which one is open, and how wide it is. */
import { atom } from 'jotai';

export type ThreadsView = { type: 'list' } | { type: 'thread'; rootEventId: string };

export type SidePanel =
  | { kind: 'none' }
  | { kind: 'members' }
  | { kind: 'spaceMembers' }
  | { kind: 'threads'; view: ThreadsView }
  | { kind: 'roomChat'; roomId: string; under: SidePanel };

export const NARROW_WINDOW_PX = 768;

function initialPanel(): SidePanel {
  return typeof window !== 'undefined' && window.innerWidth >= NARROW_WINDOW_PX
    ? { kind: 'members' }
    : { kind: 'none' };
}

export const sidePanelAtom = atom<SidePanel>(initialPanel());

/** Showing a kind that is shown closes the panel. */
export function togglePanel(current: SidePanel, next: SidePanel): SidePanel {
  return current.kind === next.kind ? { kind: 'none' } : next;
}

export const PANEL_WIDTH_KEY = 'hv_thread_panel_width';
export const THREAD_LAST_SEEN_KEY = 'hv_thread_last_seen';
export const MIN_PANEL_WIDTH = 450;
export const MAX_PANEL_WIDTH = 600;

export function clampPanelWidth(width: number): number {
  if (!Number.isFinite(width)) return MIN_PANEL_WIDTH;
  return Math.min(MAX_PANEL_WIDTH, Math.max(MIN_PANEL_WIDTH, Math.round(width)));
}
