/** Whether a user may send a state event in a room, from the room's settings: the event type's
 * level (else `state_default`, else 50) against the user's level (else `users_default`, else 0;
 * a room creator stands above every level). Without settings the answer is no. */
export interface PowerSettings {
  powerLevels?: Record<string, unknown> | null;
  creators?: string[] | null;
}

function numberOr(value: unknown, fallback: number): number {
  return typeof value === 'number' && Number.isFinite(value) ? value : fallback;
}

function record(value: unknown): Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value) ? (value as Record<string, unknown>) : {};
}

export function userLevel(settings: PowerSettings, userId: string): number {
  if (settings.creators?.includes(userId)) return Number.POSITIVE_INFINITY;
  const levels = record(settings.powerLevels);
  return numberOr(record(levels.users)[userId], numberOr(levels.users_default, 0));
}

export function maySendState(settings: PowerSettings | null | undefined, userId: string, eventType: string): boolean {
  if (!settings) return false;
  const levels = record(settings.powerLevels);
  const needed = numberOr(record(levels.events)[eventType], numberOr(levels.state_default, 50));
  return userLevel(settings, userId) >= needed;
}

export const SPACE_CHILD_EVENT = 'm.space.child';
