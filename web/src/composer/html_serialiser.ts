/** The document as the HTML of an outgoing message. */
import { inlineText, isText, VOID_INLINE_TYPES, type Block, type ComposerDocument, type InlineNode, type TextLeaf } from './document';
import { segmentsOf, type Segment } from './fences';
import { userLink } from '../links/permalink';

export function escapeHtml(text: string): string {
  return text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;').replace(/"/g, '&quot;');
}

/** Bare web addresses: up to white space, angle brackets, quotes or a closing parenthesis. */
const BARE_URL = /https?:\/\/[^\s<>"')]+/g;

/** Escapes the text and turns bare web addresses into links. */
function linkifiedHtml(text: string): string {
  let out = '';
  let last = 0;
  for (const match of text.matchAll(BARE_URL)) {
    const at = match.index ?? 0;
    out += escapeHtml(text.slice(last, at));
    const url = escapeHtml(match[0]);
    out += `<a href="${url}">${url}</a>`;
    last = at + match[0].length;
  }
  return out + escapeHtml(text.slice(last));
}

function leafHtml(leaf: TextLeaf, insideLink: boolean): string {
  if (leaf.text === '') return '';
  let html = leaf.code
    ? `<code>${escapeHtml(leaf.text)}</code>`
    : insideLink
      ? escapeHtml(leaf.text)
      : linkifiedHtml(leaf.text);
  if (leaf.bold) html = `<strong>${html}</strong>`;
  if (leaf.italic) html = `<em>${html}</em>`;
  if (leaf.strikethrough) html = `<del>${html}</del>`;
  return html;
}

function inlineHtml(nodes: readonly InlineNode[], insideLink = false): string {
  return nodes
    .map((node) => {
      if (isText(node)) return leafHtml(node, insideLink);
      switch (node.type) {
        case 'link':
          return `<a href="${escapeHtml(node.url)}">${inlineHtml(node.children, true)}</a>`;
        case 'mention':
          return `<a href="${escapeHtml(userLink(node.userId))}">${escapeHtml(`@${node.displayName}`)}</a>`;
        case 'room-mention':
          return escapeHtml(node.label);
        case 'emoticon':
          return (
            `<img data-mx-emoticon src="${escapeHtml(node.mxcUrl)}" alt="${escapeHtml(`:${node.shortcode}:`)}"` +
            ` title="${escapeHtml(node.shortcode)}" height="32">`
          );
      }
    })
    .join('');
}

function codeHtml(language: string, text: string): string {
  const attribute = language ? ` class="language-${escapeHtml(language)}"` : '';
  return `<pre><code${attribute}>${escapeHtml(text)}</code></pre>`;
}

/** A paragraph's line as Markdown names it when block Markdown is on: a heading ("# " to
 * "###### "), a bullet ("- ", "* ", "+ ") or a numbered item ("1. ", "1) "). */
type LineKind = { kind: 'heading'; level: number } | { kind: 'bullet' } | { kind: 'numbered'; start: number };

const HEADING = /^(#{1,6}) +/;
const BULLET = /^[-*+] +/;
const NUMBERED = /^(\d{1,9})[.)] +/;

function hasContent(nodes: readonly InlineNode[]): boolean {
  return inlineText(nodes).trim() !== '' || nodes.some((node) => !isText(node) && VOID_INLINE_TYPES.has(node.type));
}

/** The block the line starts, and the line's inline content without its marker. */
function lineKind(block: Block): { kind: LineKind; children: InlineNode[] } | null {
  const [first, ...rest] = block.children;
  if (block.type !== 'paragraph' || !first || !isText(first) || first.code) return null;
  const strip = (marker: string) => [{ ...first, text: first.text.slice(marker.length) }, ...rest];
  const marked = (kind: LineKind, marker: string) => {
    const children = strip(marker);
    return hasContent(children) ? { kind, children } : null;
  };
  const heading = HEADING.exec(first.text);
  if (heading) return marked({ kind: 'heading', level: heading[1].length }, heading[0]);
  const bullet = BULLET.exec(first.text);
  if (bullet) return marked({ kind: 'bullet' }, bullet[0]);
  const numbered = NUMBERED.exec(first.text);
  if (numbered) return marked({ kind: 'numbered', start: Number(numbered[1]) }, numbered[0]);
  return null;
}

function isBlankParagraph(block: Block): boolean {
  return (
    block.type === 'paragraph' &&
    inlineText(block.children).trim() === '' &&
    block.children.every((node) => isText(node) || node.type === 'link')
  );
}

/** One piece of structured output: a run of text lines (a paragraph), a block element, or
 * the blank line that ends a paragraph. */
type Piece =
  | { kind: 'line'; html: string }
  | { kind: 'element'; html: string; markdown?: boolean }
  | { kind: 'blank' };

function segmentHtml(segment: Segment): string {
  if (segment.kind === 'fence') return codeHtml(segment.language, segment.lines.join('\n'));
  const { block } = segment;
  if (block.type === 'code-block') return codeHtml('', inlineText(block.children));
  // A line break inside a block is kept as a break, not folded into a space.
  const html = inlineHtml(block.children).replace(/\n/g, '<br>');
  return block.type === 'block-quote' ? `<blockquote>${html}</blockquote>` : html;
}

function pieces(segments: Segment[], markdownBlocks: boolean): Piece[] {
  const out: Piece[] = [];
  for (let index = 0; index < segments.length; index++) {
    const segment = segments[index];
    if (segment.kind === 'fence' || segment.block.type !== 'paragraph') {
      out.push({ kind: 'element', html: segmentHtml(segment) });
      continue;
    }
    if (isBlankParagraph(segment.block)) {
      out.push({ kind: 'blank' });
      continue;
    }
    const line = markdownBlocks ? lineKind(segment.block) : null;
    if (!line) {
      out.push({ kind: 'line', html: segmentHtml(segment) });
    } else if (line.kind.kind === 'heading') {
      const tag = `h${line.kind.level}`;
      out.push({ kind: 'element', html: `<${tag}>${inlineHtml(line.children)}</${tag}>`, markdown: true });
    } else {
      // A list runs over the following items of the same kind.
      const ordered = line.kind.kind === 'numbered';
      const items = [inlineHtml(line.children)];
      while (index + 1 < segments.length) {
        const next = segments[index + 1];
        const nextLine = next.kind === 'block' ? lineKind(next.block) : null;
        if (!nextLine || (nextLine.kind.kind === 'numbered') !== ordered || nextLine.kind.kind === 'heading') break;
        items.push(inlineHtml(nextLine.children));
        index += 1;
      }
      const start = line.kind.kind === 'numbered' && line.kind.start !== 1 ? ` start="${line.kind.start}"` : '';
      const tag = ordered ? 'ol' : 'ul';
      const list = items.map((item) => `<li>${item}</li>`).join('');
      out.push({ kind: 'element', html: `<${tag}${start}>${list}</${tag}>`, markdown: true });
    }
  }
  return out;
}

/** Lines between blank lines and block elements become paragraphs; blank lines only separate
 * them, however many there are. */
function structuredHtml(parts: Piece[]): string {
  let html = '';
  let lines: string[] = [];
  const endParagraph = () => {
    if (lines.length > 0) html += `<p>${lines.join('<br>')}</p>`;
    lines = [];
  };
  for (const part of parts) {
    if (part.kind === 'line') {
      lines.push(part.html);
      continue;
    }
    endParagraph();
    if (part.kind === 'element') html += part.html;
  }
  endParagraph();
  return html;
}

/** The HTML of the document. Plain lines and quotes are joined with line breaks. A document
 * with blank lines between its text, or (with `markdownBlocks`) with headings or list items,
 * is written as paragraphs and block elements instead, so that blank lines do not stack up as
 * breaks. */
export function serializeHtml(document: ComposerDocument, markdownBlocks = false): string {
  const parts = pieces(segmentsOf(document), markdownBlocks);
  while (parts[0]?.kind === 'blank') parts.shift();
  while (parts[parts.length - 1]?.kind === 'blank') parts.pop();
  const structured = parts.some((part) => part.kind === 'blank' || (part.kind === 'element' && part.markdown));
  if (!structured) return parts.map((part) => (part.kind === 'blank' ? '' : part.html)).join('<br>');
  return structuredHtml(parts);
}
