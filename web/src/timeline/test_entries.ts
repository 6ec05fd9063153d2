/** Small timeline entries for the view's tests. */
import type { EntryContent, EventEntry } from './entry_types';

let serial = 0;

export function entry(fields: Partial<EventEntry> & { content?: EntryContent } = {}): EventEntry {
  serial += 1;
  const eventId = fields.eventId === undefined ? `$e${serial}` : fields.eventId;
  return {
    kind: 'event',
    id: `id${serial}`,
    itemKey: eventId ?? `txn:${serial}`,
    eventId,
    sender: '@bob:x',
    senderName: 'Bob',
    senderAvatar: null,
    timestamp: 0,
    isOwn: false,
    isEditable: false,
    content: { type: 'text', body: 'hi', html: null },
    inReplyTo: null,
    threadRoot: null,
    thread: null,
    edited: false,
    reactions: [],
    sendState: null,
    readBy: [],
    mentions: null,
    sendError: null,
    ...fields,
  };
}

export function image(fields: Partial<EventEntry> = {}, mimetype = 'image/png'): EventEntry {
  return entry({
    ...fields,
    content: {
      type: 'image',
      media: {
        source: { url: 'mxc://x/a' },
        thumbnailSource: null,
        filename: 'a.png',
        caption: null,
        mimetype,
        size: 10,
        width: 4,
        height: 3,
        durationMs: null,
        spoiler: false,
        spoilerReason: null,
        voice: false,
        waveform: null,
        blurhash: null,
        isAnimated: false,
        captionHtml: null,
      },
    },
  });
}

export function callMember(sender: string, timestamp: number, join: boolean, update = false): EventEntry {
  return entry({
    sender,
    timestamp,
    content: {
      type: 'state',
      eventType: 'org.matrix.msc3401.call.member',
      stateKey: `_${sender}`,
      content: join ? { application: 'm.call' } : {},
      prevContent: update ? { application: 'm.call' } : null,
    },
  });
}
