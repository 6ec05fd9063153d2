/** The page's own sanitising of received HTML, behind the core's: DOMPurify over the same
 * allow-list, element by element, so nothing the core would drop survives here either. The
 * page's own attributes are added only after this, to elements it found by reference. */
import DOMPurify, { type DOMPurify as Purifier } from 'dompurify';

/** Elements a message may keep; anything else is unwrapped, its text kept. */
const KEPT = [
  'font', 'del', 'h1', 'h2', 'h3', 'h4', 'h5', 'h6', 'blockquote', 'p', 'a', 'ul', 'ol', 'sup', 'sub', 'li', 'b', 'i',
  'u', 'strong', 'em', 's', 'strike', 'code', 'hr', 'br', 'div', 'table', 'thead', 'tbody', 'tr', 'th', 'td',
  'caption', 'pre', 'span', 'img', 'details', 'summary',
];
/** Elements dropped with everything inside them. */
const DROPPED = ['script', 'style', 'head', 'title', 'iframe', 'object', 'embed', 'noscript', 'template', 'textarea',
  'select', 'datalist', 'svg', 'math', 'applet', 'frame', 'frameset', 'noembed', 'noframes'];

const ATTRIBUTES: Record<string, readonly string[]> = {
  font: ['data-mx-bg-color', 'data-mx-color', 'color'],
  span: ['data-mx-bg-color', 'data-mx-color', 'data-mx-spoiler', 'data-mx-maths'],
  a: ['name', 'target', 'href'],
  img: ['width', 'height', 'alt', 'title', 'src'],
  ol: ['start'],
  code: ['class'],
  div: ['data-mx-maths'],
};
const ALL_ATTRIBUTES = [...new Set(Object.values(ATTRIBUTES).flat())];
/** Schemes a link may have; `matrix:` links open inside the program. */
const LINK_SCHEMES = new Set(['http', 'https', 'ftp', 'mailto', 'magnet', 'matrix']);
/** DOMPurify's own address check, from the same list (and `mxc:` for pictures), so that the two
 * never disagree. */
const ALLOWED_URI = new RegExp(`^(?:(?:${[...LINK_SCHEMES, 'mxc'].join('|')}):|[^a-z]|[a-z+.-]+(?:[^a-z+.\\-:]|$))`, 'i');
const MXC = /^mxc:\/\/[A-Za-z0-9.:[\]-]+\/[A-Za-z0-9_-]+$/;
const HEX_COLOUR = /^#[0-9A-Fa-f]{6}$/;
/** Elements that indent what they hold, and how deep they may nest: each level moves the text
 * further right, so deeper ones are unwrapped and a body cannot push its text out of its row. */
const INDENTING = new Set(['BLOCKQUOTE', 'UL', 'OL']);
export const MAX_INDENT_NESTING = 10;

/** The scheme of a link as a URL parser reads it, lower-cased; empty for a relative one. */
function linkScheme(href: string): string {
  const match = /^[\s\u0000-\u001f]*([A-Za-z][A-Za-z0-9+.-]*):/.exec(href);
  return match ? match[1].toLowerCase() : '';
}

function allowedValue(name: string, value: string): boolean {
  switch (name) {
    case 'href':
      return LINK_SCHEMES.has(linkScheme(value));
    case 'src':
      return MXC.test(value.trim());
    case 'color':
    case 'data-mx-color':
    case 'data-mx-bg-color':
      return HEX_COLOUR.test(value);
    case 'class':
      return value.split(/\s+/).every((token) => token === '' || /^language-[A-Za-z0-9_+#-]+$/.test(token));
    default:
      return true;
  }
}

let purifier: Purifier | null = null;

function makePurifier(): Purifier {
  const instance = DOMPurify(window);
  instance.addHook('uponSanitizeAttribute', (node, data) => {
    const element = node.nodeName.toLowerCase();
    const allowed = ATTRIBUTES[element] ?? [];
    if (!allowed.includes(data.attrName) || !allowedValue(data.attrName, data.attrValue)) data.keepAttr = false;
  });
  return instance;
}

const CONFIG = {
  ALLOWED_TAGS: KEPT,
  ALLOWED_ATTR: ALL_ATTRIBUTES,
  ALLOW_DATA_ATTR: false,
  ALLOW_ARIA_ATTR: false,
  ADD_FORBID_CONTENTS: DROPPED,
  KEEP_CONTENT: true,
  ALLOWED_URI_REGEXP: ALLOWED_URI,
};

/** Unwraps the indenting elements nested deeper than `MAX_INDENT_NESTING`, keeping what they
 * hold. Works on an inert document: nothing in it loads. */
function capIndentNesting(html: string): string {
  if (!/<(blockquote|ul|ol)\b/i.test(html)) return html;
  const doc = document.implementation.createHTMLDocument('');
  doc.body.innerHTML = html;
  const tooDeep: Element[] = [];
  const stack: [Element, number][] = [[doc.body, 0]];
  while (stack.length > 0) {
    const [element, depth] = stack.pop()!;
    for (const child of element.children) {
      const indents = INDENTING.has(child.tagName);
      const unwrapped = indents && depth >= MAX_INDENT_NESTING;
      if (unwrapped) tooDeep.push(child);
      stack.push([child, depth + (indents && !unwrapped ? 1 : 0)]);
    }
  }
  for (const element of tooDeep) element.replaceWith(...element.childNodes);
  return doc.body.innerHTML;
}

/** Received HTML with only the allowed elements, attributes and values left, and indenting
 * elements nested no deeper than `MAX_INDENT_NESTING`. Never throws: a failure gives the
 * escaped text. */
export function sanitiseHtml(html: string): string {
  try {
    purifier ??= makePurifier();
    return capIndentNesting(purifier.sanitize(html, CONFIG) as string);
  } catch {
    return escapeHtml(html);
  }
}

/** Text with "&", "<", ">", '"' and "'" as entities. */
export function escapeHtml(text: string): string {
  return text
    .replace(/&/g, '&amp;')
    .replace(/</g, '&lt;')
    .replace(/>/g, '&gt;')
    .replace(/"/g, '&quot;')
    .replace(/'/g, '&#39;');
}
