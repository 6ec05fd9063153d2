/** Whether a click or key press landed on a link. The page's one link handler takes those, so
 * the views around a link (a quote that jumps, a preview card, a spoiler) let them pass. */
export function isOnLink(target: EventTarget | null): boolean {
  return target instanceof Element && target.closest('a[href]') !== null;
}
