/** The message being edited: one at a time for the page. */
import { atom } from 'jotai';

import type { EventEntry } from './timeline_entries';

export interface EditState {
  roomId: string;
  /** The entry key: the event id, or "txn:" and the transaction id while it is a local echo. */
  eventId: string;
  /** The entry's identity in the timeline, stable while its echo turns into the sent event. */
  itemId: string;
  body: string;
  html: string | null;
  msgtype: string;
  threadId: string | null;
  mentionedUserIds: string[];
  roomMentioned: boolean;
  /** Text typed into a refused edit, opened again in place of the body. */
  draft?: string;
}

export const editStateAtom = atom<EditState | null>(null);

const MSGTYPES: Record<string, string> = { text: 'm.text', notice: 'm.notice', emote: 'm.emote' };

export function msgtypeOf(contentType: string): string {
  return MSGTYPES[contentType] ?? `m.${contentType}`;
}

export function editStateOf(entry: EventEntry, roomId: string, threadId: string | null): EditState {
  return {
    roomId,
    eventId: entry.itemKey,
    itemId: entry.id,
    body: entry.content.body ?? '',
    html: entry.content.html ?? null,
    msgtype: msgtypeOf(entry.content.type),
    threadId,
    mentionedUserIds: entry.mentions?.userIds ?? [],
    roomMentioned: entry.mentions?.room ?? false,
  };
}
