/** The timeline records as the core sends them: one entry per item of a room's timeline. */

export interface MediaInfo {
  source: unknown;
  thumbnailSource: unknown | null;
  filename: string;
  caption: string | null;
  mimetype: string | null;
  size: number | null;
  width: number | null;
  height: number | null;
  durationMs: number | null;
  spoiler: boolean;
  spoilerReason: string | null;
  voice: boolean;
  waveform: number[] | null;
  blurhash: string | null;
  isAnimated: boolean;
  captionHtml: string | null;
}

export interface PollView {
  question: string;
  undisclosed: boolean;
  maxSelections: number;
  answers: { id: string; text: string; votes: number }[];
  myVotes: string[];
  totalVotes: number;
  ended: boolean;
}

export type EntryContent =
  | { type: 'text' | 'notice' | 'emote'; body: string; html: string | null }
  | { type: 'image' | 'video' | 'audio' | 'file'; media: MediaInfo }
  | { type: 'sticker'; body: string; media: MediaInfo }
  | { type: 'poll'; poll: PollView }
  | { type: 'location'; body: string; geoUri: string; description: string | null }
  | { type: 'verificationRequest'; to: string }
  | { type: 'redacted'; by: string | null }
  | { type: 'unableToDecrypt'; reason: string }
  | { type: 'membership'; userId: string; displayName: string | null; change: string | null; reason: string | null }
  | { type: 'profileChange'; userId: string }
  | { type: 'state'; eventType: string; stateKey: string; content: unknown; prevContent: unknown | null }
  | { type: 'other' };

export type ReplyPreview =
  | { state: 'ready'; eventId: string; sender: string; senderName: string | null; summary: string; content: EntryContent }
  | { state: 'unavailable' | 'pending'; eventId: string };

export interface Reaction {
  key: string;
  count: number;
  mine: boolean;
  senders: string[];
}

export interface ThreadSummary {
  replies: number;
  latestSender: string | null;
  latestSenderName: string | null;
  latestSummary: string | null;
  latestEventId: string | null;
  latestTimestamp: number | null;
  latestRedacted: boolean;
  latestUndecryptable: boolean;
}

export type SendState = 'sending' | 'failed' | 'sent';

export interface EventEntry {
  kind: 'event';
  id: string;
  itemKey: string;
  eventId: string | null;
  sender: string;
  senderName: string | null;
  senderAvatar: string | null;
  timestamp: number;
  isOwn: boolean;
  isEditable: boolean;
  content: EntryContent;
  inReplyTo: ReplyPreview | null;
  threadRoot: string | null;
  thread: ThreadSummary | null;
  edited: boolean;
  reactions: Reaction[];
  sendState: SendState | null;
  readBy: { userId: string; timestamp: number | null }[];
  mentions: { userIds: string[]; room: boolean } | null;
  sendError: string | null;
}

export type TimelineEntry =
  | EventEntry
  | { kind: 'dateDivider'; id: string; timestamp: number }
  | { kind: 'readMarker'; id: string }
  | { kind: 'timelineStart'; id: string };

/** The key a view names an entry by: its event id, or its item key while it is a local echo. */
export function entryKey(entry: EventEntry): string {
  return entry.eventId ?? entry.itemKey;
}

export function isEventEntry(entry: TimelineEntry): entry is EventEntry {
  return entry.kind === 'event';
}

export type MediaContent = Extract<EntryContent, { media: MediaInfo }>;

export function hasMedia(content: EntryContent): content is MediaContent {
  return 'media' in content;
}
