/** Reading outside text as a web page's address. */

/** The text as an absolute https or http address, or null for anything else (other schemes
 * such as javascript: or data:, relative or malformed text). */
export function webAddress(text: string): URL | null {
  let url: URL;
  try {
    url = new URL(text);
  } catch {
    return null;
  }
  return url.protocol === 'https:' || url.protocol === 'http:' ? url : null;
}
