/** Room version 12 founders: which version a server offers for them, and the typed ids the
 * founders field accepts. */
import { USER_ID_PATTERN } from './user_suggestions';

export interface Capabilities {
  defaultRoomVersion?: string;
  /** Each offered version: its identifier and its stability. */
  roomVersions?: [string, string][];
}

/** The first room version in which further creators hold the room for good. */
export const FOUNDERS_MIN_VERSION = 12;

/** The version to create a room with founders in: the default one when it is 12 or later,
 * else "12" when offered; null when founders cannot be had (or nothing is known). */
export function foundersRoomVersion(capabilities: Capabilities | null | undefined): string | null {
  if (!capabilities) return null;
  const fallback = capabilities.defaultRoomVersion ?? '';
  if (/^\d+$/.test(fallback) && Number(fallback) >= FOUNDERS_MIN_VERSION) return fallback;
  const offered = (capabilities.roomVersions ?? []).some(([version]) => version === String(FOUNDERS_MIN_VERSION));
  return offered ? String(FOUNDERS_MIN_VERSION) : null;
}

/** The list with a typed or picked id added, unless it is no user id, the user or listed. */
export function withFounder(founders: readonly string[], userId: string, ownUserId: string): string[] {
  const id = userId.trim();
  if (!USER_ID_PATTERN.test(id) || id === ownUserId || founders.includes(id)) return [...founders];
  return [...founders, id];
}
