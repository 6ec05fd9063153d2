/** The composer's document: blocks of inline content. The same shapes are the editor's own
 * nodes, so the conversions read the editor's value directly. */

export interface Marks {
  bold?: boolean;
  italic?: boolean;
  strikethrough?: boolean;
  code?: boolean;
}

export interface TextLeaf extends Marks {
  text: string;
}

export interface LinkElement {
  type: 'link';
  url: string;
  children: TextLeaf[];
}

export interface MentionElement extends Marks {
  type: 'mention';
  userId: string;
  displayName: string;
  children: [TextLeaf];
}

export type RoomMentionLabel = '@room' | '@everyone' | '@all';

export interface RoomMentionElement extends Marks {
  type: 'room-mention';
  label: RoomMentionLabel;
  children: [TextLeaf];
}

export interface EmoticonElement extends Marks {
  type: 'emoticon';
  shortcode: string;
  mxcUrl: string;
  children: [TextLeaf];
}

export type InlineElement = LinkElement | MentionElement | RoomMentionElement | EmoticonElement;
export type InlineNode = TextLeaf | InlineElement;

export interface ParagraphBlock {
  type: 'paragraph';
  children: InlineNode[];
}

export interface QuoteBlock {
  type: 'block-quote';
  children: InlineNode[];
}

export interface CodeBlock {
  type: 'code-block';
  children: InlineNode[];
}

export type Block = ParagraphBlock | QuoteBlock | CodeBlock;
export type ComposerDocument = Block[];

export const ROOM_MENTION_LABELS: readonly RoomMentionLabel[] = ['@room', '@everyone', '@all'];

/** The elements that are one unit in the editor: no caret inside, marks on the whole. */
export const VOID_INLINE_TYPES: ReadonlySet<string> = new Set(['mention', 'room-mention', 'emoticon']);

export function emptyDocument(): ComposerDocument {
  return [{ type: 'paragraph', children: [{ text: '' }] }];
}

export function isText(node: InlineNode): node is TextLeaf {
  return !('type' in node);
}

export function mention(userId: string, displayName: string): MentionElement {
  return { type: 'mention', userId, displayName, children: [{ text: '' }] };
}

export function roomMention(label: RoomMentionLabel): RoomMentionElement {
  return { type: 'room-mention', label, children: [{ text: '' }] };
}

export function emoticon(shortcode: string, mxcUrl: string): EmoticonElement {
  return { type: 'emoticon', shortcode, mxcUrl, children: [{ text: '' }] };
}

/** The plain text of inline content: void elements count as nothing, links as their text. */
export function inlineText(nodes: readonly InlineNode[]): string {
  return nodes
    .map((node) => (isText(node) ? node.text : node.type === 'link' ? inlineText(node.children) : ''))
    .join('');
}

/** Empty for sending: every block's text is blank and no void element is held. */
export function isDocumentEmpty(document: ComposerDocument): boolean {
  return document.every(
    (block) =>
      inlineText(block.children).trim() === '' &&
      !block.children.some((node) => !isText(node) && VOID_INLINE_TYPES.has(node.type)),
  );
}
