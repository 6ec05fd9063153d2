/** Which text of a message is drawn, and in what form: its HTML (sanitised) when it carries
 * real markup, else its plain body as escaped text. Results are cached by the text. */
import { escapeHtml, sanitiseHtml } from './sanitise_html';

export const RENDER_CACHE_LIMIT = 2_000;
const cache = new Map<string, string>();

function remember(key: string, make: () => string): string {
  const hit = cache.get(key);
  if (hit !== undefined) {
    cache.delete(key);
    cache.set(key, hit);
    return hit;
  }
  const value = make();
  if (cache.size >= RENDER_CACHE_LIMIT) cache.delete(cache.keys().next().value as string);
  cache.set(key, value);
  return value;
}

/** The body without its reply fallback: the leading lines up to the first one that is neither
 * empty nor quoted. */
export function stripReplyFallback(body: string): string {
  const lines = body.split('\n');
  let first = 0;
  while (first < lines.length && (lines[first] === '' || lines[first].startsWith('>'))) first++;
  return first === 0 ? body : lines.slice(first).join('\n');
}

/** The HTML without its `mx-reply` elements and leading white space. */
export function stripReplyHtml(html: string): string {
  return html.replace(/<mx-reply>[\s\S]*?<\/mx-reply>/gi, '').replace(/^\s+/, '');
}

const HAS_TAG = /<[A-Za-z]/;

/** Plain text as HTML: escaped, newlines as `<br>`. */
export function renderPlainHtml(text: string): string {
  return remember(`plain\u0000${text}`, () => escapeHtml(text).replace(/\n/g, '<br>'));
}

/** The HTML a text-like message draws, sanitised. */
export function renderContentHtml(body: string, html: string | null | undefined): string {
  if (html && HAS_TAG.test(html)) {
    return remember(`html\u0000${html}`, () => sanitiseHtml(stripReplyHtml(html)));
  }
  return renderPlainHtml(stripReplyFallback(body));
}

/** Whether the HTML holds nothing but paragraphs and line breaks, in which case the plain body
 * says the same. */
export function isOnlyParagraphs(html: string): boolean {
  return !/<(?!\/?(?:p|br)\b)[A-Za-z/]/i.test(html);
}

const BLOCK_ENDS = /<\/(?:p|li|h[1-6]|blockquote|pre|div|tr)>|<br\s*\/?>/gi;

/** A message's text on one line, as a list row shows it: the text of its HTML when it carries
 * real markup (block ends and breaks become spaces), else its plain body; runs of white space
 * are one space. */
export function previewText(body: string, html: string | null | undefined): string {
  let text = stripReplyFallback(body);
  if (html && HAS_TAG.test(html)) {
    const template = document.createElement('template');
    template.innerHTML = sanitiseHtml(stripReplyHtml(html)).replace(BLOCK_ENDS, (end) => `${end} `);
    text = template.content.textContent ?? '';
  }
  return text.replace(/\s+/g, ' ').trim();
}
