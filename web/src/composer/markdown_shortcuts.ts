/** Markdown typed into the editor turned into structure before sending: "> " quotes and inline
 * Markdown as marks. Text inside backtick fences stays as typed. */
import { inlineText, isText, type Block, type ComposerDocument, type InlineNode } from './document';
import { parseInlineMarkdown } from './inline_markdown';

function isFenceLine(block: Block): boolean {
  return block.type === 'paragraph' && inlineText(block.children).startsWith('```');
}

function quoteLine(block: Block): boolean {
  if (block.type !== 'paragraph') return false;
  const first = block.children[0];
  if (!first || !isText(first) || first.code || first.bold || first.italic || first.strikethrough) return false;
  return first.text.startsWith('> ') || (first.text === '>' && block.children.length === 1);
}

function withoutQuotePrefix(children: InlineNode[]): InlineNode[] {
  const [first, ...rest] = children;
  if (!first || !isText(first)) return children;
  return [{ ...first, text: first.text.slice(2) }, ...rest];
}

function isPlainLeaf(node: InlineNode): boolean {
  return isText(node) && !node.code && !node.bold && !node.italic && !node.strikethrough;
}

function withInlineMarkdown(children: InlineNode[]): InlineNode[] {
  return children.flatMap((node) => (isPlainLeaf(node) && isText(node) ? parseInlineMarkdown(node.text) : [node]));
}

export function applyMarkdownShortcuts(document: ComposerDocument): ComposerDocument {
  const out: Block[] = [];
  let index = 0;
  while (index < document.length) {
    const block = document[index];
    const close = isFenceLine(block) ? document.findIndex((other, at) => at > index && isFenceLine(other)) : -1;
    if (close > 0) {
      out.push(...document.slice(index, close + 1));
      index = close + 1;
      continue;
    }
    if (quoteLine(block)) {
      const lines: InlineNode[][] = [];
      while (index < document.length && quoteLine(document[index])) {
        lines.push(withoutQuotePrefix(document[index].children));
        index += 1;
      }
      const children = lines.flatMap((line, at) => (at === 0 ? line : [{ text: '\n' }, ...line]));
      out.push({ type: 'block-quote', children: withInlineMarkdown(children) });
      continue;
    }
    out.push(block.type === 'code-block' ? block : { ...block, children: withInlineMarkdown(block.children) });
    index += 1;
  }
  return out;
}
