/** The thread list's bookkeeping: which threads hold unseen replies, merging pages, and the
 * short relative times of its rows. */

export interface ThreadInfo {
  rootEventId: string;
  sender: string;
  body: string;
  /** The root's HTML when it was sent formatted. */
  html?: string | null;
  timestamp: number;
  replies: number;
  latestSender: string | null;
  latestBody: string | null;
  latestTimestamp: number | null;
  participated: boolean;
}

export interface ThreadPage {
  threads: ThreadInfo[];
  next: string | null;
}

export type LastSeen = Readonly<Record<string, string>>;

function seenAt(lastSeen: LastSeen, rootId: string): number {
  return Number(lastSeen[rootId] ?? 0) || 0;
}

/** Unread in the list: someone else replied last, there are replies, and they are newer than
 * what was seen. */
export function isThreadUnread(thread: ThreadInfo, ownUserId: string, lastSeen: LastSeen): boolean {
  if (!thread.latestSender || thread.latestSender === ownUserId || thread.replies === 0) return false;
  return seenAt(lastSeen, thread.rootEventId) < (thread.latestTimestamp ?? thread.timestamp);
}

/** Unseen for the header's dot: someone else replied last, after what was seen. */
export function hasUnseenReplies(thread: ThreadInfo, ownUserId: string, lastSeen: LastSeen): boolean {
  if (!thread.latestSender || thread.latestSender === ownUserId) return false;
  return (thread.latestTimestamp ?? 0) > seenAt(lastSeen, thread.rootEventId);
}

/** A reloaded first page: its threads first, then the older ones it does not hold. */
export function mergeFirstPage(current: readonly ThreadInfo[], page: readonly ThreadInfo[]): ThreadInfo[] {
  const fresh = new Set(page.map((thread) => thread.rootEventId));
  return [...page, ...current.filter((thread) => !fresh.has(thread.rootEventId))];
}

/** A following page: its threads not yet listed, appended. */
export function appendPage(current: readonly ThreadInfo[], page: readonly ThreadInfo[]): ThreadInfo[] {
  const listed = new Set(current.map((thread) => thread.rootEventId));
  return [...current, ...page.filter((thread) => !listed.has(thread.rootEventId))];
}

export function latestOf(thread: ThreadInfo): number {
  return thread.latestTimestamp ?? thread.timestamp;
}

export function byLatest(threads: readonly ThreadInfo[]): ThreadInfo[] {
  return [...threads].sort((a, b) => latestOf(b) - latestOf(a));
}

/** "now" (as given), minutes, hours or days, else the local date. */
export function shortAge(timestamp: number, now: number, locale: string, nowLabel: string): string {
  const seconds = Math.max(0, (now - timestamp) / 1000);
  if (seconds < 60) return nowLabel;
  if (seconds < 3600) return `${Math.floor(seconds / 60)}m`;
  if (seconds < 86_400) return `${Math.floor(seconds / 3600)}h`;
  if (seconds < 7 * 86_400) return `${Math.floor(seconds / 86_400)}d`;
  return new Date(timestamp).toLocaleDateString(locale);
}

export function unreadBadge(count: number): string {
  return count > 99 ? '99+' : String(count);
}
