/** Which link of a message gets a preview, and the name of its site. */
import { isPermalink } from '../links/permalink';

const FIRST_URL = /https?:\/\/[^\s<>"']+/;
const TRAILING = /[.,!?;:)"'\]]+$/;

function firstUrlIn(text: string | null | undefined): string | null {
  const match = text ? FIRST_URL.exec(text) : null;
  if (!match) return null;
  const url = match[0].replace(TRAILING, '');
  if (isPermalink(url)) return null;
  try {
    new URL(url);
    return url;
  } catch {
    return null;
  }
}

/** What the HTML says as text: its character references ("&amp;") read, its markup kept as
 * text. Read in a text area, where nothing is an element and nothing loads. */
function htmlText(html: string): string {
  const area = document.createElement('textarea');
  area.innerHTML = html;
  return area.value;
}

/** The first web address of the body, else of the HTML (read as the address the link opens,
 * "&amp;" as "&"), without trailing punctuation; never a Matrix permalink. */
export function previewUrl(body: string, html: string | null): string | null {
  return firstUrlIn(body) ?? (html ? firstUrlIn(htmlText(html)) : null);
}

const IP_HOST = /^(\d{1,3}(\.\d{1,3}){3}|\[[0-9a-f:.]+\])$/i;

/** The second-to-last label of the host without "www." (the only label when there is one); an
 * address given as a number is shown whole. */
export function siteName(url: string): string {
  try {
    const host = new URL(url).hostname;
    if (IP_HOST.test(host)) return host;
    const labels = host.replace(/^www\./, '').split('.');
    return labels.length > 1 ? labels[labels.length - 2] : labels[0];
  } catch {
    return '';
  }
}
