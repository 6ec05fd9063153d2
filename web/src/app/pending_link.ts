/** A permalink that arrived before sign-in waits here (session storage, JSON text) for the
 * link handler to open it once a client is there. */
export const PENDING_LINK_KEY = 'hv_pending_link';

export function storePendingLink(fragment: string, storage: Storage = sessionStorage): void {
  try {
    storage.setItem(PENDING_LINK_KEY, JSON.stringify(fragment));
  } catch {
    // Without session storage the link is lost; the page still opens.
  }
}
