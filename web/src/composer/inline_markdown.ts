/** Inline Markdown in a plain text: emphasis, strikethrough, inline code and links become
 * marked leaves and link elements. At each position the first alternative that matches wins. */
import type { InlineNode, Marks } from './document';

interface Rule {
  pattern: RegExp;
  marks: Marks;
  /** Underscore emphasis does not open or close inside a word. */
  wordBounded?: boolean;
  link?: boolean;
}

const RULES: readonly Rule[] = [
  { pattern: /\*\*\*(.+?)\*\*\*/y, marks: { bold: true, italic: true } },
  { pattern: /\*\*(.+?)\*\*/y, marks: { bold: true } },
  { pattern: /__(.+?)__/y, marks: { bold: true }, wordBounded: true },
  { pattern: /\*(.+?)\*/y, marks: { italic: true } },
  { pattern: /_(.+?)_/y, marks: { italic: true }, wordBounded: true },
  { pattern: /~~(.+?)~~/y, marks: { strikethrough: true } },
  { pattern: /`(.+?)`/y, marks: { code: true } },
  { pattern: /\[([^\]]+?)\]\(([^)\s]+)\)/y, marks: {}, link: true },
];

const WORD = /[\p{L}\p{N}_]/u;

export interface InlineMatch {
  start: number;
  end: number;
  node: InlineNode;
}

function matchAt(text: string, at: number): InlineMatch | null {
  for (const rule of RULES) {
    rule.pattern.lastIndex = at;
    const found = rule.pattern.exec(text);
    if (!found) continue;
    const inner = found[1];
    if (inner.trim() !== inner) continue;
    // "** x**" is not italic "* x*": the marked text may not start or end with its delimiter.
    const delimiter = found[0][0];
    if (!rule.link && (inner.startsWith(delimiter) || inner.endsWith(delimiter))) continue;
    const end = at + found[0].length;
    if (rule.wordBounded && (WORD.test(text[at - 1] ?? '') || WORD.test(text[end] ?? ''))) continue;
    const node: InlineNode = rule.link
      ? { type: 'link', url: found[2], children: [{ text: inner }] }
      : { text: inner, ...rule.marks };
    return { start: at, end, node };
  }
  return null;
}

/** Every inline Markdown span of the text, left to right, none overlapping. */
export function inlineMarkdownMatches(text: string): InlineMatch[] {
  const matches: InlineMatch[] = [];
  let at = 0;
  while (at < text.length) {
    const match = '*_~`['.includes(text[at]) ? matchAt(text, at) : null;
    if (match) {
      matches.push(match);
      at = match.end;
    } else {
      at += 1;
    }
  }
  return matches;
}

/** The text as leaves and links; the base marks carry over to every part. */
export function parseInlineMarkdown(text: string, base: Marks = {}): InlineNode[] {
  const nodes: InlineNode[] = [];
  let last = 0;
  for (const match of inlineMarkdownMatches(text)) {
    if (match.start > last) nodes.push({ ...base, text: text.slice(last, match.start) });
    nodes.push('type' in match.node ? match.node : { ...base, ...match.node });
    last = match.end;
  }
  if (last < text.length || nodes.length === 0) nodes.push({ ...base, text: text.slice(last) });
  return nodes;
}
