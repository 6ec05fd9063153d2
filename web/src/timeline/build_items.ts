/** Turns the loaded entries of a timeline window into the rows the view draws: which entries
 * show, date separators, grouping of consecutive messages, galleries, folded calls and each
 * row's flags. Pure: everything it reads comes in as arguments. */
import { foldCalls, isCallMemberEntry, isCallMemberUpdate, type CallSessionSummary } from './call_folding';
import { entryKey, type EventEntry } from './entry_types';

export const GROUP_GAP_MS = 300_000;
export const DECRYPTING_MS = 5_000;

const SHOWN_CONTENT = new Set([
  'text',
  'notice',
  'emote',
  'image',
  'video',
  'audio',
  'file',
  'sticker',
  'poll',
  'location',
  'verificationRequest',
  'redacted',
  'unableToDecrypt',
]);
const SHOWN_MEMBERSHIP = new Set(['Joined', 'InvitationAccepted', 'Left', 'Kicked', 'KickedAndBanned']);

export interface TimelineRow {
  event: EventEntry;
  eventId: string;
  isOwn: boolean;
  senderId: string;
  senderName: string;
  senderAvatar: string | null;
  isGrouped: boolean;
  showDateSep: boolean;
  dateSepLabel: string;
  isSystemMessage: boolean;
  reactionVersion: number;
  isEdited: boolean;
  isRedacted: boolean;
  isPinned: boolean;
  canEdit: boolean;
  canRedact: boolean;
  canPin: boolean;
  isDecrypting: boolean;
  isUndecryptable: boolean;
  isSending: boolean;
  isFailed: boolean;
  sendError: string | null;
  optimisticBody: string | null;
  galleryEvents: EventEntry[] | null;
  callSession: CallSessionSummary | null;
}

export interface Permissions {
  canPin: boolean;
  canSend: boolean;
  canRedactOthers: boolean;
}

export interface BuildContext {
  ownUserId: string;
  /** Display names of members by user id. */
  memberNames: ReadonlyMap<string, string>;
  ignoredUsers: ReadonlySet<string>;
  pinned: ReadonlySet<string>;
  permissions: Permissions;
  deleting: ReadonlySet<string>;
  edits: ReadonlyMap<string, string>;
  /** When each undecryptable entry was first seen. */
  firstSeen: ReadonlyMap<string, number>;
  dateLabel(ts: number): string;
  now: number;
  inThread?: boolean;
  /** The key of the first unread entry: the row holding it sits under the "New messages"
   * divider and so starts afresh with its sender, whoever sent the row above. */
  firstUnread?: string | null;
}

export function isMembershipEntry(entry: EventEntry): boolean {
  return entry.content.type === 'membership';
}

/** Whether the view shows the entry at all. */
export function isShown(entry: EventEntry): boolean {
  const content = entry.content;
  if (SHOWN_CONTENT.has(content.type)) return true;
  if (content.type === 'membership') return SHOWN_MEMBERSHIP.has(content.change ?? '');
  if (content.type === 'state') return isCallMemberEntry(entry) && !isCallMemberUpdate(entry);
  return false;
}

/** Shown entries that are neither membership nor state: those receipts and the unread divider
 * count. */
export function isCountable(entry: EventEntry): boolean {
  return isShown(entry) && entry.content.type !== 'membership' && entry.content.type !== 'state';
}

/** The localpart of a user id: between "@" and the first ":". */
export function localpart(userId: string): string {
  const colon = userId.indexOf(':');
  return userId.slice(userId.startsWith('@') ? 1 : 0, colon < 0 ? undefined : colon);
}

export function senderNameOf(entry: EventEntry, memberNames: ReadonlyMap<string, string>): string {
  return entry.senderName || memberNames.get(entry.sender) || localpart(entry.sender);
}

/** The entries the rows are made from: shown, and not from an ignored user (own messages,
 * memberships and call notices stay). A thread's timeline also carries its root, which the
 * thread panel draws above the replies, so `threadRootId` leaves it out of the rows. */
export function visibleEntries(
  events: readonly EventEntry[],
  ownUserId: string,
  ignored: ReadonlySet<string>,
  threadRootId: string | null = null,
): EventEntry[] {
  return events.filter((entry) => {
    if (!isShown(entry)) return false;
    if (threadRootId !== null && entry.eventId === threadRootId) return false;
    if (ignored.size === 0 || entry.isOwn || entry.sender === ownUserId) return true;
    if (entry.content.type === 'membership' || entry.content.type === 'state') return true;
    return !ignored.has(entry.sender);
  });
}

function isGalleryImage(entry: EventEntry, context: BuildContext): boolean {
  const content = entry.content;
  if (content.type !== 'image') return false;
  if ((content.media.mimetype ?? '').toLowerCase() === 'image/svg+xml') return false;
  return !entry.threadRoot && !context.inThread && !context.deleting.has(entryKey(entry));
}

/** The images from `index` on that form one gallery with it (itself included). */
function galleryRun(entries: readonly EventEntry[], index: number, context: BuildContext): EventEntry[] {
  const first = entries[index];
  if (!isGalleryImage(first, context)) return [first];
  const run = [first];
  for (let i = index + 1; i < entries.length; i++) {
    const next = entries[i];
    const previous = run[run.length - 1];
    if (
      !isGalleryImage(next, context) ||
      next.sender !== first.sender ||
      next.timestamp - previous.timestamp >= GROUP_GAP_MS ||
      context.dateLabel(next.timestamp) !== context.dateLabel(previous.timestamp)
    ) {
      break;
    }
    run.push(next);
  }
  return run;
}

function canSendFlags(entry: EventEntry, context: BuildContext) {
  const { permissions } = context;
  const own = entry.isOwn || entry.sender === context.ownUserId;
  let canEdit = own && permissions.canSend;
  let canPin = permissions.canPin && !!entry.eventId;
  if (!permissions.canPin && !permissions.canSend) {
    canEdit = false;
    canPin = false;
  }
  return { own, canEdit, canPin, canRedact: own || permissions.canRedactOthers };
}

function makeRow(
  entry: EventEntry,
  context: BuildContext,
  gallery: EventEntry[] | null,
  call: CallSessionSummary | null,
  dateLabel: string,
  showDateSep: boolean,
  isGrouped: boolean,
): TimelineRow {
  const key = entryKey(entry);
  const members = gallery ?? [entry];
  const flags = canSendFlags(entry, context);
  const optimisticBody = context.edits.get(key) ?? null;
  const undecryptable = entry.content.type === 'unableToDecrypt';
  const seen = context.firstSeen.get(key) ?? context.now;
  const decrypting = undecryptable && context.now - seen < DECRYPTING_MS;
  return {
    event: entry,
    eventId: key,
    isOwn: flags.own,
    senderId: entry.sender,
    senderName: senderNameOf(entry, context.memberNames),
    senderAvatar: entry.senderAvatar,
    isGrouped,
    showDateSep,
    dateSepLabel: dateLabel,
    isSystemMessage: isMembershipEntry(entry) || call !== null,
    reactionVersion: members.reduce((sum, member) => sum + member.reactions.reduce((s, r) => s + r.count, 0), 0),
    isEdited: entry.edited || optimisticBody !== null,
    isRedacted: entry.content.type === 'redacted' || context.deleting.has(key),
    isPinned: !!entry.eventId && context.pinned.has(entry.eventId),
    canEdit: flags.canEdit,
    canRedact: flags.canRedact,
    canPin: flags.canPin,
    isDecrypting: decrypting,
    isUndecryptable: undecryptable && !decrypting,
    isSending: entry.sendState === 'sending',
    isFailed: entry.sendState === 'failed',
    sendError: entry.sendError,
    optimisticBody,
    galleryEvents: gallery,
    callSession: call,
  };
}

/** The rows of the window `[start, end)` of the visible entries. The entry before the window
 * decides whether the first row shows a date separator and whether it groups. */
export function buildItems(visible: readonly EventEntry[], start: number, end: number, context: BuildContext): TimelineRow[] {
  const calls = foldCalls(visible, entryKey, (entry) => senderNameOf(entry, context.memberNames), context.now);
  const callMembers = new Set<string>();
  for (const call of calls.values()) for (const member of call.events.slice(1)) callMembers.add(entryKey(member));

  const rows: TimelineRow[] = [];
  let previous: EventEntry | null = null;
  let previousSystem = true;
  for (let i = Math.min(start, visible.length) - 1; i >= 0; i--) {
    const before = visible[i];
    if (callMembers.has(entryKey(before))) continue;
    previous = before;
    previousSystem = isMembershipEntry(before) || calls.has(entryKey(before));
    break;
  }
  let previousLabel = previous ? context.dateLabel(previous.timestamp) : null;

  for (let i = Math.max(0, start); i < Math.min(end, visible.length); i++) {
    const entry = visible[i];
    const key = entryKey(entry);
    if (callMembers.has(key)) continue;
    const call = calls.get(key) ?? null;
    const run = call ? [entry] : galleryRun(visible, i, context);
    const gallery = run.length >= 2 ? run : null;
    const label = context.dateLabel(entry.timestamp);
    const system = isMembershipEntry(entry) || call !== null;
    const underDivider = !!context.firstUnread && run.some((member) => entryKey(member) === context.firstUnread);
    const grouped =
      !system &&
      !underDivider &&
      !previousSystem &&
      previous !== null &&
      label === previousLabel &&
      previous.sender === entry.sender &&
      entry.timestamp - previous.timestamp < GROUP_GAP_MS;
    rows.push(makeRow(entry, context, gallery, call, label, label !== previousLabel, grouped));
    previous = run[run.length - 1];
    previousSystem = system;
    previousLabel = context.dateLabel(previous.timestamp);
    i += run.length - 1;
  }
  return rows;
}

function sameMembers(a: EventEntry[] | null, b: EventEntry[] | null): boolean {
  if (a === b) return true;
  if (!a || !b || a.length !== b.length) return false;
  return a.every((entry, i) => entry === b[i]);
}

/** The new rows with each row that shows nothing new replaced by the previous build's object,
 * so unchanged rows are not drawn again. */
export function reuseRows(previous: readonly TimelineRow[], next: TimelineRow[]): TimelineRow[] {
  if (previous.length === 0) return next;
  const byKey = new Map(previous.map((row) => [row.eventId, row]));
  return next.map((row) => {
    const old = byKey.get(row.eventId);
    if (!old) return row;
    for (const field of Object.keys(row) as (keyof TimelineRow)[]) {
      if (field === 'galleryEvents') {
        if (!sameMembers(old.galleryEvents, row.galleryEvents)) return row;
      } else if (field === 'callSession') {
        if ((old.callSession?.version ?? null) !== (row.callSession?.version ?? null)) return row;
      } else if (old[field] !== row[field]) {
        return row;
      }
    }
    return old;
  });
}
