/** Code fences typed as paragraphs: a paragraph opening with three backticks up to the next
 * such paragraph, or a run of paragraphs that are each one inline-code leaf. Both conversions
 * see the document as these segments. */
import { inlineText, isText, type Block, type ComposerDocument } from './document';

export type Segment = { kind: 'block'; block: Block } | { kind: 'fence'; language: string; lines: string[] };

const FENCE = '```';

function opensFence(block: Block): boolean {
  return block.type === 'paragraph' && inlineText(block.children).startsWith(FENCE);
}

function isCodeLeafParagraph(block: Block): boolean {
  if (block.type !== 'paragraph' || block.children.length !== 1) return false;
  const only = block.children[0];
  return isText(only) && !!only.code && only.text !== '';
}

/** The fence that opens at `start`, with the index after its closing paragraph. */
function backtickFence(document: ComposerDocument, start: number) {
  const close = document.findIndex((block, index) => index > start && opensFence(block));
  if (close < 0) return null;
  const [first, ...rest] = inlineText(document[start].children).slice(FENCE.length).split('\n');
  const language = first.includes(' ') ? '' : first.trim();
  const lines = [...(first.includes(' ') ? [first] : []), ...rest];
  for (const block of document.slice(start + 1, close)) lines.push(inlineText(block.children));
  return { segment: { kind: 'fence' as const, language, lines }, next: close + 1 };
}

/** A run of inline-code paragraphs from `start` that counts as a fence. */
function codeLeafFence(document: ComposerDocument, start: number) {
  let end = start;
  while (end < document.length && isCodeLeafParagraph(document[end])) end += 1;
  const texts = document.slice(start, end).map((block) => inlineText(block.children));
  if (texts.length >= 2 || (texts.length === 1 && texts[0].includes('\n'))) {
    return { segment: { kind: 'fence' as const, language: '', lines: texts }, next: end };
  }
  return null;
}

export function segmentsOf(document: ComposerDocument): Segment[] {
  const segments: Segment[] = [];
  let index = 0;
  while (index < document.length) {
    const fence = opensFence(document[index]) ? backtickFence(document, index) : codeLeafFence(document, index);
    if (fence) {
      segments.push(fence.segment);
      index = fence.next;
    } else {
      segments.push({ kind: 'block', block: document[index] });
      index += 1;
    }
  }
  return segments;
}

export function fenceMarkdown(language: string, lines: readonly string[]): string {
  return `${FENCE}${language}\n${lines.join('\n')}\n${FENCE}`;
}
