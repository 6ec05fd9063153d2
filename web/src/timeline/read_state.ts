/** Where the unread part of a room begins, and who has read up to which message. */
import { isCountable } from './build_items';
import { entryKey, isEventEntry, type EventEntry, type TimelineEntry } from './entry_types';

export interface DividerPosition {
  readUpTo: string | null;
  firstUnread: string | null;
}

/** From the read marker among the entries: the last countable entry before it, and the first
 * countable entry after it that someone else sent. */
export function dividerPosition(entries: readonly TimelineEntry[], ownUserId: string): DividerPosition {
  const marker = entries.findIndex((entry) => entry.kind === 'readMarker');
  if (marker < 0) return { readUpTo: null, firstUnread: null };
  let readUpTo: string | null = null;
  for (let i = marker - 1; i >= 0 && readUpTo === null; i--) {
    const entry = entries[i];
    if (isEventEntry(entry) && isCountable(entry)) readUpTo = entryKey(entry);
  }
  let firstUnread: string | null = null;
  for (let i = marker + 1; i < entries.length && firstUnread === null; i++) {
    const entry = entries[i];
    if (isEventEntry(entry) && isCountable(entry) && !entry.isOwn && entry.sender !== ownUserId) firstUnread = entryKey(entry);
  }
  return { readUpTo, firstUnread };
}

export interface ReceiptUser {
  userId: string;
  displayName: string;
  avatarUrl: string | null;
  ts: number;
}

export interface MemberInfo {
  displayName?: string | null;
  avatarUrl?: string | null;
  isInvite?: boolean;
}

/** Each countable entry's readers: every receipt counts for the latest countable entry at or
 * before the one it points at; the own user is skipped, and once the members are known only
 * joined members count. Newest receipt first; an unchanged list keeps the identity it had in
 * `previous`. */
export function attributeReceipts(
  events: readonly EventEntry[],
  ownUserId: string,
  members: ReadonlyMap<string, MemberInfo> | null,
  previous: ReadonlyMap<string, ReceiptUser[]> = new Map(),
): Map<string, ReceiptUser[]> {
  const byEvent = new Map<string, ReceiptUser[]>();
  let target: string | null = null;
  for (const entry of events) {
    if (isCountable(entry)) target = entryKey(entry);
    if (target === null) continue;
    for (const receipt of entry.readBy) {
      if (receipt.userId === ownUserId) continue;
      const member = members?.get(receipt.userId);
      if (members && (!member || member.isInvite)) continue;
      const list = byEvent.get(target) ?? [];
      list.push({
        userId: receipt.userId,
        displayName: member?.displayName || receipt.userId,
        avatarUrl: member?.avatarUrl ?? null,
        ts: receipt.timestamp ?? 0,
      });
      byEvent.set(target, list);
    }
  }
  for (const [key, list] of byEvent) {
    list.sort((a, b) => b.ts - a.ts);
    const old = previous.get(key);
    if (
      old &&
      old.length === list.length &&
      old.every((user, i) => user.userId === list[i].userId && user.ts === list[i].ts && user.displayName === list[i].displayName)
    ) {
      byEvent.set(key, old);
    }
  }
  return byEvent;
}
