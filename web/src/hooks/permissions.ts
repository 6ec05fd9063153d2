/** Permission answers over a room's settings (its power levels and creators). */
import type { RoomSettings } from './core_queries';

/** A creator stands above every level. */
export function userLevel(settings: RoomSettings | null | undefined, userId: string): number {
  if (!settings) return 0;
  if (settings.creators?.includes(userId)) return Infinity;
  const levels = settings.powerLevels ?? {};
  const own = levels.users?.[userId];
  if (typeof own === 'number') return own;
  return typeof levels.users_default === 'number' ? levels.users_default : 0;
}

function levelOf(value: unknown, fallback: unknown, otherwise: number): number {
  if (typeof value === 'number') return value;
  return typeof fallback === 'number' ? fallback : otherwise;
}

export function maySendState(settings: RoomSettings | null | undefined, userId: string, eventType: string): boolean {
  if (!settings) return false;
  const levels = settings.powerLevels ?? {};
  return userLevel(settings, userId) >= levelOf(levels.events?.[eventType], levels.state_default, 50);
}

export function maySendMessage(settings: RoomSettings | null | undefined, userId: string, eventType: string): boolean {
  if (!settings) return false;
  const levels = settings.powerLevels ?? {};
  return userLevel(settings, userId) >= levelOf(levels.events?.[eventType], levels.events_default, 0);
}
