/** Folds the call-membership notices of a room into calls: one pill per call, with its
 * participants, its start and (once over) its end. */
import type { EventEntry } from './entry_types';

export const CALL_MEMBER_TYPES = new Set(['org.matrix.msc3401.call.member', 'org.matrix.msc4143.rtc.member']);
/** A call with no activity for this long is over. */
export const CALL_IDLE_MS = 600_000;

export interface CallParticipant {
  userId: string;
  name: string;
  mxcAvatar: string | null;
  joinedTs: number;
}

export interface CallSessionSummary {
  events: EventEntry[];
  startTs: number;
  endTs: number | null;
  participants: CallParticipant[];
  isPartial: boolean;
  version: string;
}

function stateContent(entry: EventEntry): { content: unknown; prevContent: unknown } | null {
  const content = entry.content;
  if (content.type !== 'state' || !CALL_MEMBER_TYPES.has(content.eventType)) return null;
  return { content: content.content, prevContent: content.prevContent };
}

const holdsApplication = (value: unknown) =>
  typeof value === 'object' && value !== null && 'application' in (value as Record<string, unknown>);

export function isCallMemberEntry(entry: EventEntry): boolean {
  return stateContent(entry) !== null;
}

/** A change of an ongoing membership (both sides hold an application): not shown. */
export function isCallMemberUpdate(entry: EventEntry): boolean {
  const state = stateContent(entry);
  return !!state && holdsApplication(state.content) && holdsApplication(state.prevContent);
}

const sameDay = (a: number, b: number) => new Date(a).toDateString() === new Date(b).toDateString();

interface OpenCall {
  events: EventEntry[];
  startTs: number;
  endTs: number | null;
  lastActivity: number;
  participants: CallParticipant[];
  open: Set<string>;
  joinSeen: boolean;
  closing: boolean;
  isPartial: boolean;
}

function summary(call: OpenCall): CallSessionSummary {
  const people = call.participants.map((p) => `${p.userId}|${p.name}|${p.mxcAvatar ?? ''}`).join(',');
  return {
    events: call.events,
    startTs: call.startTs,
    endTs: call.endTs,
    participants: call.participants,
    isPartial: call.isPartial,
    version: `${call.endTs ?? 'live'}:${call.isPartial}:${people}`,
  };
}

/** The calls of the entries, in order, each keyed by the key of its first entry. `nameOf`
 * gives a participant's name. */
export function foldCalls(
  entries: readonly EventEntry[],
  keyOf: (entry: EventEntry) => string,
  nameOf: (entry: EventEntry) => string,
  now: number,
): Map<string, CallSessionSummary> {
  const calls: OpenCall[] = [];
  let current: OpenCall | null = null;
  for (const entry of entries) {
    if (!isCallMemberEntry(entry) || isCallMemberUpdate(entry)) continue;
    const state = stateContent(entry)!;
    const join = holdsApplication(state.content);
    const ts = entry.timestamp;
    const participant = current?.participants.some((p) => p.userId === entry.sender) ?? false;
    const continues =
      current !== null &&
      ((current.events.length > 0 && sameDay(ts, current.startTs) && ts - current.lastActivity < CALL_IDLE_MS && !current.closing) ||
        (!join && participant));
    if (!continues) {
      if (current && current.endTs === null) current.endTs = current.lastActivity;
      current = {
        events: [],
        startTs: ts,
        endTs: null,
        lastActivity: ts,
        participants: [],
        open: new Set(),
        joinSeen: false,
        closing: false,
        isPartial: !join,
      };
      calls.push(current);
    }
    const call = current!;
    call.events.push(entry);
    call.lastActivity = ts;
    if (join) {
      call.joinSeen = true;
      call.open.add(entry.sender);
      if (!call.participants.some((p) => p.userId === entry.sender)) {
        call.participants.push({ userId: entry.sender, name: nameOf(entry), mxcAvatar: entry.senderAvatar, joinedTs: ts });
      }
    } else {
      call.open.delete(entry.sender);
      if (call.closing) call.endTs = ts;
      else if (call.joinSeen && call.open.size === 0) {
        call.endTs = ts;
        call.closing = true;
      }
    }
  }
  if (current && current.endTs === null && now - current.lastActivity >= CALL_IDLE_MS) current.endTs = current.lastActivity;
  return new Map(calls.map((call) => [keyOf(call.events[0]), summary(call)]));
}
