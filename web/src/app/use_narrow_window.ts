import { useSyncExternalStore } from 'react';

/** The width at and below which the layout takes its narrow form. */
const NARROW_QUERY = '(max-width: 768px)';

function subscribe(listener: () => void): () => void {
  if (typeof window.matchMedia !== 'function') return () => {};
  const query = window.matchMedia(NARROW_QUERY);
  query.addEventListener('change', listener);
  return () => query.removeEventListener('change', listener);
}

/** Whether the window is narrow; follows resizing. */
export function useNarrowWindow(): boolean {
  return useSyncExternalStore(subscribe, () =>
    typeof window.matchMedia === 'function' ? window.matchMedia(NARROW_QUERY).matches : false,
  );
}
