/** Whether the primary pointer is coarse (touch): tooltips are not shown then. */
export function primaryPointerIsCoarse(): boolean {
  return typeof window !== 'undefined' && typeof window.matchMedia === 'function'
    ? window.matchMedia('(pointer: coarse)').matches
    : false;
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
