/** The right-hand side panel of the room view: which one is open, and how wide it is. */
import { useStore } from 'jotai';
import { atomWithDefault } from 'jotai/utils';
import { useEffect } from 'react';

export type ThreadsView = { type: 'list' } | { type: 'thread'; rootEventId: string };

export type SidePanel =
  | { kind: 'none' }
  | { kind: 'members' }
  | { kind: 'spaceMembers' }
  | { kind: 'threads'; view: ThreadsView }
  | { kind: 'roomChat'; roomId: string; under: SidePanel };

export const NARROW_WINDOW_PX = 768;
/** Windows at least this wide open with the members panel shown. */
export const PANEL_ROOM_QUERY = `(min-width: ${NARROW_WINDOW_PX}px)`;

function roomForPanel(): boolean {
  if (typeof window === 'undefined') return false;
  if (typeof window.matchMedia !== 'function') return window.innerWidth >= NARROW_WINDOW_PX;
  return window.matchMedia(PANEL_ROOM_QUERY).matches;
}

const initialPanel = (roomy: boolean): SidePanel => (roomy ? { kind: 'members' } : { kind: 'none' });

/** Read at the first use in each page store, so an account's store starts from the window's
 * width at that moment. */
export const sidePanelAtom = atomWithDefault<SidePanel>(() => initialPanel(roomForPanel()));

/** The panel and the one put away when the window last became too small for it. */
export interface PanelMemory {
  panel: SidePanel;
  putAway: SidePanel;
}

/** The panel after the window crossed the width at which a panel opens by itself: shrinking
 * below it puts the open panel away, as a start at that width shows none; growing past it
 * brings back what was put away (the members panel when the window started small), as a start
 * at that width shows it. So a width shows the same whatever sizes the window had before. */
export function panelAfterResize(memory: PanelMemory, roomy: boolean): PanelMemory {
  if (roomy) return { panel: memory.panel.kind === 'none' ? memory.putAway : memory.panel, putAway: { kind: 'none' } };
  return memory.panel.kind === 'none' ? memory : { panel: { kind: 'none' }, putAway: memory.panel };
}

/** The panel put away by the last shrink; a window that starts small keeps the members panel
 * for when it grows. */
export const putAwayPanelAtom = atomWithDefault<SidePanel>(() => (roomForPanel() ? { kind: 'none' } : { kind: 'members' }));

/** Keeps the page store's panel in step with the window's width for as long as it is mounted. */
export function useSidePanelFollowsWindow(): void {
  const store = useStore();
  useEffect(() => {
    if (typeof window.matchMedia !== 'function') return;
    const query = window.matchMedia(PANEL_ROOM_QUERY);
    const follow = () => {
      const next = panelAfterResize({ panel: store.get(sidePanelAtom), putAway: store.get(putAwayPanelAtom) }, query.matches);
      store.set(sidePanelAtom, next.panel);
      store.set(putAwayPanelAtom, next.putAway);
    };
    query.addEventListener('change', follow);
    return () => query.removeEventListener('change', follow);
  }, [store]);
}

/** Showing a kind that is shown closes the panel. */
export function togglePanel(current: SidePanel, next: SidePanel): SidePanel {
  return current.kind === next.kind ? { kind: 'none' } : next;
}

/** The conversation keeps at least this width beside a panel; where it would not, the panel
 * lies over the conversation instead of squeezing it. */
export const MIN_CONVERSATION_PX = 480;

/** Whether the panel lies over the conversation: always in the narrow layout, and wherever the
 * room's area is too small for both side by side. */
export function panelOverlays(areaWidth: number, panelWidth: number, narrow: boolean): boolean {
  return narrow || areaWidth - panelWidth < MIN_CONVERSATION_PX;
}

export const PANEL_WIDTH_KEY = 'hv_thread_panel_width';
export const THREAD_LAST_SEEN_KEY = 'hv_thread_last_seen';
export const MIN_PANEL_WIDTH = 450;
export const MAX_PANEL_WIDTH = 600;

export function clampPanelWidth(width: number): number {
  if (!Number.isFinite(width)) return MIN_PANEL_WIDTH;
  return Math.min(MAX_PANEL_WIDTH, Math.max(MIN_PANEL_WIDTH, Math.round(width)));
}
