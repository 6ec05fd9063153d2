/** Text (a message's body, or a command's argument) back into a document: fences, quotes,
 * mentions of members and of the room, and inline Markdown when formatting is on. */
import {
  emptyDocument,
  mention,
  ROOM_MENTION_LABELS,
  roomMention,
  type Block,
  type ComposerDocument,
  type InlineNode,
  type RoomMentionLabel,
} from './document';
import { inlineMarkdownMatches, parseInlineMarkdown } from './inline_markdown';

/** A member the text may mention. */
export interface MentionToken {
  userId: string;
  displayName?: string | null;
}

interface Token {
  text: string;
  node: () => InlineNode;
}

/** Characters that may not stand right before or after a mention. */
const JOINING = /[\p{L}\p{N}_@.\-\u00C0-\u024F]/u;

function tokensOf(members: readonly MentionToken[]): Token[] {
  const tokens: Token[] = ROOM_MENTION_LABELS.map((label) => ({
    text: label,
    node: () => roomMention(label as RoomMentionLabel),
  }));
  for (const member of members) {
    const name = member.displayName || member.userId;
    for (const text of new Set([`@${name}`, member.userId.startsWith('@') ? member.userId : `@${member.userId}`])) {
      tokens.push({ text, node: () => mention(member.userId, name) });
    }
  }
  return tokens.filter((token) => token.text.length >= 2).sort((a, b) => b.text.length - a.text.length);
}

interface Span {
  start: number;
  end: number;
  node?: () => InlineNode;
}

function overlaps(spans: readonly Span[], start: number, end: number): boolean {
  return spans.some((span) => start < span.end && end > span.start);
}

function inlineContent(text: string, tokens: readonly Token[], formatting: boolean): InlineNode[] {
  const markdown: Span[] = formatting ? inlineMarkdownMatches(text).map(({ start, end }) => ({ start, end })) : [];
  const found: Span[] = [];
  for (const token of tokens) {
    let from = 0;
    for (let at = text.indexOf(token.text, from); at >= 0; at = text.indexOf(token.text, from)) {
      const end = at + token.text.length;
      from = at + 1;
      if (JOINING.test(text[at - 1] ?? '') || JOINING.test(text[end] ?? '')) continue;
      if (overlaps(markdown, at, end) || overlaps(found, at, end)) continue;
      found.push({ start: at, end, node: token.node });
    }
  }
  found.sort((a, b) => a.start - b.start);
  const plain = (part: string): InlineNode[] => (formatting ? parseInlineMarkdown(part) : [{ text: part }]);
  const nodes: InlineNode[] = [];
  let last = 0;
  for (const span of found) {
    if (span.start > last) nodes.push(...plain(text.slice(last, span.start)));
    nodes.push(span.node!());
    last = span.end;
  }
  if (last < text.length) nodes.push(...plain(text.slice(last)));
  // The editor wants text around every inline element.
  const padded: InlineNode[] = [];
  for (const node of nodes) {
    const previous = padded[padded.length - 1];
    if ('type' in node && (!previous || 'type' in previous)) padded.push({ text: '' });
    padded.push(node);
  }
  if (padded.length === 0 || 'type' in padded[padded.length - 1]) padded.push({ text: '' });
  return padded;
}

const FENCE_LINE = (line: string) => line.trim().startsWith('```');

export function parseMarkdownToDocument(
  text: string,
  members: readonly MentionToken[],
  formatting: boolean,
): ComposerDocument {
  if (text.trim() === '') return emptyDocument();
  const tokens = tokensOf(members);
  const lines = text.split('\n');
  const blocks: Block[] = [];
  let index = 0;
  while (index < lines.length) {
    const line = lines[index];
    if (FENCE_LINE(line)) {
      let close = index + 1;
      while (close < lines.length && !FENCE_LINE(lines[close])) close += 1;
      blocks.push({ type: 'code-block', children: [{ text: lines.slice(index + 1, close).join('\n') }] });
      index = close + 1;
    } else if (line.startsWith('> ')) {
      const quoted: string[] = [];
      while (index < lines.length && lines[index].startsWith('> ')) quoted.push(lines[index++].slice(2));
      blocks.push({ type: 'block-quote', children: inlineContent(quoted.join('\n'), tokens, formatting) });
    } else {
      blocks.push({ type: 'paragraph', children: inlineContent(line, tokens, formatting) });
      index += 1;
    }
  }
  return blocks;
}
