/** When a direct call has left the user alone: a grace of ten seconds, then a countdown of a
 * minute that ends the call. */
import type { CallSnapshot } from './call_types';

export const ALONE_GRACE_MS = 10_000;
export const ALONE_COUNTDOWN_MS = 60_000;

export interface AloneClock {
  /** Someone else was connected during this call. */
  someoneWasHere: boolean;
  /** When the countdown starts (null: no countdown). */
  graceUntil: number | null;
  /** The user chose to stay; cleared when the call changes. */
  stayed: boolean;
}

export const IDLE_CLOCK: AloneClock = { someoneWasHere: false, graceUntil: null, stayed: false };

/** The clock after a new snapshot of the call. */
export function nextAloneClock(clock: AloneClock, snapshot: CallSnapshot | null, now: number): AloneClock {
  const othersHere = !!snapshot?.participants.some((p) => !p.isLocal && p.connected);
  if (!snapshot || snapshot.phase !== 'joined' || snapshot.ring === 'ringing' || othersHere) {
    return { someoneWasHere: clock.someoneWasHere || othersHere, graceUntil: null, stayed: false };
  }
  const ended = snapshot.ring === 'declined' || snapshot.ring === 'unanswered';
  if (clock.graceUntil === null && !clock.stayed && (ended || clock.someoneWasHere)) {
    return { ...clock, graceUntil: now + ALONE_GRACE_MS };
  }
  return clock;
}

/** Seconds left in the countdown, or null outside it. */
export function secondsLeft(clock: AloneClock, now: number): number | null {
  if (clock.graceUntil === null || clock.stayed || now < clock.graceUntil) return null;
  const left = clock.graceUntil + ALONE_COUNTDOWN_MS - now;
  return Math.min(60, Math.max(0, Math.ceil(left / 1000)));
}
