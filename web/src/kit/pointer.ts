import { useSyncExternalStore } from 'react';

/** The query of a coarse primary pointer, asked once and shared: every tooltip on the page
 * reads it at each draw, and its change event tells when to read it again. */
let coarsePointer: MediaQueryList | null | undefined;

function coarsePointerQuery(): MediaQueryList | null {
  if (coarsePointer === undefined) {
    coarsePointer =
      typeof window !== 'undefined' && typeof window.matchMedia === 'function'
        ? window.matchMedia('(pointer: coarse)')
        : null;
  }
  return coarsePointer;
}

const pointerFollowers = new Set<() => void>();
const tellPointerFollowers = () => pointerFollowers.forEach((follower) => follower());

/** One change listener on the query for all the tooltips that follow it. */
function followCoarsePointer(onChange: () => void): () => void {
  const query = coarsePointerQuery();
  if (pointerFollowers.size === 0) query?.addEventListener('change', tellPointerFollowers);
  pointerFollowers.add(onChange);
  return () => {
    pointerFollowers.delete(onChange);
    if (pointerFollowers.size === 0) query?.removeEventListener('change', tellPointerFollowers);
  };
}

/** Whether the primary pointer is coarse (touch): tooltips are not shown then. Follows a change
 * of pointer without asking the media query again at each draw. */
export function usePrimaryPointerIsCoarse(): boolean {
  return useSyncExternalStore(followCoarsePointer, () => coarsePointerQuery()?.matches ?? false);
}

/** Whether the device can hover or has a fine pointer: key captions are shown then. */
export function canShowKeyCaptions(): boolean {
  if (typeof window === 'undefined' || typeof window.matchMedia !== 'function') return true;
  return window.matchMedia('(hover: hover), (pointer: fine)').matches;
}

/** Whether the window is narrow enough for the compact layout (menus become sheets). */
export function windowIsNarrow(): boolean {
  return typeof window !== 'undefined' && window.innerWidth <= 768;
}
