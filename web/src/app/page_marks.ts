/** The moment the page first shows a screen that takes input (the welcome screen, or the
 * signed-in layout once its loading view is gone); marked once per page load, so that a
 * benchmark can read the page's time to interactive through the Performance API. */
export const INTERACTIVE_MARK = 'page-interactive';

export function markInteractive(): void {
  if (performance.getEntriesByName(INTERACTIVE_MARK).length === 0) performance.mark(INTERACTIVE_MARK);
}
