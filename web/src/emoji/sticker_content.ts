/** `m.sticker` contents: the reply and thread relations a sticker carries, and the content of
 * a sticker-picker widget's request. */

export interface StickerContext {
  ownUserId: string;
  threadId: string | null;
  replyTo: { eventId: string; sender: string } | null;
}

type Content = Record<string, unknown>;

/** The content with the reply relation, the replied sender mentioned, and the thread relation. */
export function withStickerContext(content: Content, { ownUserId, threadId, replyTo }: StickerContext): Content {
  const out: Content = { ...content };
  if (replyTo && replyTo.sender && replyTo.sender !== ownUserId) {
    const mentions = (out['m.mentions'] as { user_ids?: string[]; room?: boolean } | undefined) ?? {};
    const userIds = [...new Set([...(mentions.user_ids ?? []), replyTo.sender])];
    out['m.mentions'] = { ...mentions, user_ids: userIds };
  }
  if (threadId) {
    out['m.relates_to'] = {
      rel_type: 'm.thread',
      event_id: threadId,
      is_falling_back: !replyTo,
      'm.in_reply_to': { event_id: replyTo?.eventId ?? threadId },
    };
  } else if (replyTo) {
    out['m.relates_to'] = { 'm.in_reply_to': { event_id: replyTo.eventId } };
  }
  return out;
}

/** A widget's send-sticker request as content, or null when it names no image address. An
 * address that is not `mxc://` is refused too: every reader would fetch an outside server. */
export function widgetStickerContent(data: unknown): Content | null {
  if (typeof data !== 'object' || data === null) return null;
  const fields = data as Content;
  const content = (typeof fields.content === 'object' && fields.content !== null ? fields.content : fields) as Content;
  const url = content.url;
  if (typeof url !== 'string' || !url.startsWith('mxc://')) return null;
  const info = (typeof content.info === 'object' && content.info !== null ? content.info : {}) as Content;
  const name = typeof fields.name === 'string' ? fields.name : typeof content.body === 'string' ? content.body : 'Sticker';
  return {
    body: name,
    url,
    info: {
      w: typeof info.w === 'number' ? info.w : 200,
      h: typeof info.h === 'number' ? info.h : 200,
      mimetype: typeof info.mimetype === 'string' ? info.mimetype : 'image/png',
      size: typeof info.size === 'number' ? info.size : 0,
      ...(typeof info.is_animated === 'boolean' ? { is_animated: info.is_animated } : {}),
    },
  };
}
