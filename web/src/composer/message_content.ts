/** An outgoing message built from the document: body, HTML, and whom it mentions. */
import { isText, type ComposerDocument, type InlineNode } from './document';
import { serializeHtml } from './html_serialiser';
import { serializeMarkdown } from './markdown_serialiser';

/** "@room", "@everyone" or "@all" standing on its own in a plain body. */
const ROOM_MENTION_IN_TEXT = /(^|[\s(])@(room|everyone|all)(?=[\s).,!?;:]|$)/i;

export function bodyMentionsRoom(body: string): boolean {
  return ROOM_MENTION_IN_TEXT.test(body);
}

export interface MessageContent {
  body: string;
  /** The HTML when the message is sent formatted, else null. */
  formattedBody: string | null;
  mentionedUserIds: string[];
  roomMentioned: boolean;
  content: Record<string, unknown>;
}

function collectMentions(nodes: readonly InlineNode[], users: string[], room: { mentioned: boolean }) {
  for (const node of nodes) {
    if (isText(node)) continue;
    if (node.type === 'mention' && !users.includes(node.userId)) users.push(node.userId);
    if (node.type === 'room-mention') room.mentioned = true;
    if (node.type === 'link') collectMentions(node.children, users, room);
  }
}

export function buildMessageContent(
  document: ComposerDocument,
  ownUserId: string,
  forceFormatted: boolean,
  /** Headings and list items typed as Markdown become HTML blocks (the Markdown setting). */
  markdownBlocks = false,
): MessageContent {
  const body = serializeMarkdown(document).trim();
  const html = serializeHtml(document, markdownBlocks);
  const users: string[] = [];
  const room = { mentioned: false };
  for (const block of document) {
    if (block.type !== 'code-block') collectMentions(block.children, users, room);
  }
  const mentionedUserIds = users.filter((userId) => userId !== ownUserId);
  const roomMentioned = room.mentioned || bodyMentionsRoom(body);
  const formatted = forceFormatted || mentionedUserIds.length > 0 || roomMentioned || html !== body;
  const mentions: Record<string, unknown> = {};
  if (mentionedUserIds.length > 0) mentions.user_ids = mentionedUserIds;
  if (roomMentioned) mentions.room = true;
  const content: Record<string, unknown> = { msgtype: 'm.text', body };
  if (formatted) {
    content.format = 'org.matrix.custom.html';
    content.formatted_body = html;
  }
  content['m.mentions'] = mentions;
  return { body, formattedBody: formatted ? html : null, mentionedUserIds, roomMentioned, content };
}

/** The mentions handed to the core with a message (`MentionsInput`). */
export interface MentionsInput {
  userIds?: string[];
  room?: boolean;
}

export function mentionsInput(
  message: Pick<MessageContent, 'mentionedUserIds' | 'roomMentioned'>,
  repliedSender: string | null,
  ownUserId: string,
): MentionsInput {
  const userIds = [...message.mentionedUserIds];
  if (repliedSender && repliedSender !== ownUserId && !userIds.includes(repliedSender)) userIds.push(repliedSender);
  const input: MentionsInput = {};
  if (userIds.length > 0) input.userIds = userIds;
  if (message.roomMentioned) input.room = true;
  return input;
}
