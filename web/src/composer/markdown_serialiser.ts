/** The document as Markdown text: the body of an outgoing message. */
import { inlineText, isText, type InlineNode, type TextLeaf } from './document';
import { fenceMarkdown, segmentsOf } from './fences';
import type { ComposerDocument } from './document';

function leafMarkdown(leaf: TextLeaf): string {
  let text = leaf.text;
  if (text === '') return text;
  if (leaf.code) text = `\`${text}\``;
  if (leaf.bold) text = `**${text}**`;
  if (leaf.italic) text = `*${text}*`;
  if (leaf.strikethrough) text = `~~${text}~~`;
  return text;
}

export function inlineMarkdown(nodes: readonly InlineNode[]): string {
  return nodes
    .map((node) => {
      if (isText(node)) return leafMarkdown(node);
      switch (node.type) {
        case 'link':
          return `[${inlineMarkdown(node.children)}](${node.url})`;
        case 'mention':
          return `@${node.displayName}`;
        case 'room-mention':
          return node.label;
        case 'emoticon':
          return `:${node.shortcode}:`;
      }
    })
    .join('');
}

export function serializeMarkdown(document: ComposerDocument): string {
  return segmentsOf(document)
    .map((segment) => {
      if (segment.kind === 'fence') return fenceMarkdown(segment.language, segment.lines);
      const { block } = segment;
      if (block.type === 'code-block') return fenceMarkdown('', [inlineText(block.children)]);
      const text = inlineMarkdown(block.children);
      if (block.type === 'block-quote') {
        return text
          .split('\n')
          .map((line) => `> ${line}`)
          .join('\n');
      }
      return text;
    })
    .join('\n');
}
