/** The own custom status: a short text with an optional expiry, kept per account in local
 * storage and, where the server allows it, as a profile field that other users read. */

export { CUSTOM_STATUS_KEY } from '../../settings/own_presence';
export const STATUS_FIELD = 'org.halvorsine.status';
export const STATUS_MAX_LENGTH = 128;
/** Timers fire at once for delays above this (the largest signed 32-bit delay). */
export const LONGEST_TIMER_MS = 2 ** 31 - 1;

export interface CustomStatus {
  text: string;
  /** Milliseconds since the epoch, or null when it never runs out. */
  expiresAt: number | null;
}

/** The profile field's content: the text, and the expiry only when there is one. */
export interface StatusFieldContent {
  text: string;
  expires_at?: number;
}

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

function finiteOrNull(value: unknown): number | null {
  return typeof value === 'number' && Number.isFinite(value) ? value : null;
}

function statusOf(text: unknown, expiresAt: number | null, now: number): CustomStatus | null {
  if (typeof text !== 'string' || text.trim() === '') return null;
  if (expiresAt !== null && now >= expiresAt) return null;
  return { text: text.slice(0, STATUS_MAX_LENGTH), expiresAt };
}

/** A status read from the profile field of any user: it counts only with a non-blank text, is
 * cut to 128 characters and is void once its expiry is reached. */
export function statusFromField(content: unknown, now: number): CustomStatus | null {
  if (!isRecord(content)) return null;
  return statusOf(content.text, finiteOrNull(content.expires_at), now);
}

/** The local copy as stored, with the same rules. */
export function statusFromStored(stored: unknown, now: number): CustomStatus | null {
  if (!isRecord(stored)) return null;
  return statusOf(stored.text, finiteOrNull(stored.expiresAt), now);
}

export function fieldContentOf(status: CustomStatus): StatusFieldContent {
  return status.expiresAt === null ? { text: status.text } : { text: status.text, expires_at: status.expiresAt };
}

/** What a typed status becomes: trimmed and cut, or null (a clear) when nothing is left. */
export function normaliseStatus(text: string, expiresAt: number | null): CustomStatus | null {
  const trimmed = text.trim().slice(0, STATUS_MAX_LENGTH);
  return trimmed === '' ? null : { text: trimmed, expiresAt };
}

export function sameStatus(a: CustomStatus | null, b: CustomStatus | null): boolean {
  return a?.text === b?.text && (a?.expiresAt ?? null) === (b?.expiresAt ?? null);
}

/** The wait until the status runs out, kept within what a timer can wait. */
export function expiryDelay(expiresAt: number, now: number): number {
  return Math.min(Math.max(0, expiresAt - now), LONGEST_TIMER_MS);
}

export type ClearAfter = 'today' | 'hours4' | 'hours1' | 'minutes30' | 'never';

export const CLEAR_AFTER_CHOICES: readonly ClearAfter[] = ['today', 'hours4', 'hours1', 'minutes30', 'never'];

const DURATIONS_MS: Partial<Record<ClearAfter, number>> = {
  hours4: 4 * 3_600_000,
  hours1: 3_600_000,
  minutes30: 30 * 60_000,
};

/** The expiry a choice gives at `now`: "today" is the last millisecond of the local day. */
export function expiryFor(choice: ClearAfter, now: number): number | null {
  if (choice === 'never') return null;
  if (choice === 'today') {
    const end = new Date(now);
    end.setHours(23, 59, 59, 999);
    return end.getTime();
  }
  return now + DURATIONS_MS[choice]!;
}

/** The choice the dialog starts with: "today" for a new status or one with an expiry. */
export function initialClearAfter(existing: CustomStatus | null): ClearAfter {
  return existing && existing.expiresAt === null ? 'never' : 'today';
}

/** Whether the server offers extended profiles: the version that made them stable, or the
 * unstable feature flags of the proposal. */
export function extendedProfilesSupported(
  features: { versions?: readonly string[]; unstableFeatures?: readonly string[] } | null | undefined,
): boolean {
  if (!features) return false;
  if (features.versions?.includes('v1.16')) return true;
  return (features.unstableFeatures ?? []).some((flag) => EXTENDED_PROFILE_FLAGS.includes(flag));
}

const EXTENDED_PROFILE_FLAGS = ['uk.tcpip.msc4133', 'uk.tcpip.msc4133.stable'];
