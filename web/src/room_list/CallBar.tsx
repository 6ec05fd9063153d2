/** The bar of the call the user is in or joining. Calls are not part of the page yet, so
 * there is never a call to show. */
export function CallBar() {
  return null;
}
