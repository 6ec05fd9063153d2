/** The document as the HTML of an outgoing message. */
import { inlineText, isText, type ComposerDocument, type InlineNode, type TextLeaf } from './document';
import { segmentsOf } from './fences';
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

export function serializeHtml(document: ComposerDocument): string {
  return segmentsOf(document)
    .map((segment) => {
      if (segment.kind === 'fence') return codeHtml(segment.language, segment.lines.join('\n'));
      const { block } = segment;
      if (block.type === 'code-block') return codeHtml('', inlineText(block.children));
      // A line break inside a block is kept as a break, not folded into a space.
      const html = inlineHtml(block.children).replace(/\n/g, '<br>');
      return block.type === 'block-quote' ? `<blockquote>${html}</blockquote>` : html;
    })
    .join('<br>');
}
