/** Members by role: founders of new rooms above every level, then levels from high to low,
 * and who may act on whom. */
import type { TFunction } from 'i18next';

import type { Member, PowerLevelContent, RoomSettings } from '../hooks/core_queries';

export type RoleKey = 'founder' | number;

/** Rooms of version 12 and later rank their creators above any power level. */
export function foundersOf(settings: RoomSettings | null | undefined): Set<string> {
  const version = Number.parseInt(String(settings?.roomVersion ?? ''), 10);
  return new Set(Number.isInteger(version) && version >= 12 ? (settings?.creators ?? []) : []);
}

export function levelOf(member: Pick<Member, 'powerLevel'>): number {
  return typeof member.powerLevel === 'number' ? member.powerLevel : Number.POSITIVE_INFINITY;
}

/** A member without a level stands above every level: only a new room's creators do. */
export function roleKeyOf(member: Pick<Member, 'userId' | 'powerLevel'>, founders: ReadonlySet<string>): RoleKey {
  const level = levelOf(member);
  return founders.has(member.userId) || level === Number.POSITIVE_INFINITY ? 'founder' : level;
}

function rank(key: RoleKey): number {
  return key === 'founder' ? Number.POSITIVE_INFINITY : key;
}

export function roleLabel(key: RoleKey, t: TFunction): string {
  if (key === 'founder') return t('room.members.founder');
  if (key === 100) return t('room.members.admin');
  if (key === 50) return t('room.members.moderator');
  if (key === 0) return t('room.members.member');
  if (key < 0) return t('room.members.roleAtLevel', { role: t('room.members.muted'), level: key });
  if (key > 100) return t('room.members.levelFallback', { level: key });
  const below = key > 50 ? 'room.members.moderator' : 'room.members.member';
  return t('room.members.roleAtLevel', { role: t(below), level: key });
}

export type MemberRow =
  { kind: 'header'; role: RoleKey; count: number } | { kind: 'member'; member: Member; role: RoleKey };

/** Joined members by name, then (stably) by role, with a header wherever the role changes. */
export function memberRows(members: readonly Member[], founders: ReadonlySet<string>): MemberRow[] {
  const joined = members
    .filter((member) => !member.isInvite)
    .map((member) => ({ member, role: roleKeyOf(member, founders) }))
    .sort((a, b) => (a.member.displayName || a.member.userId).localeCompare(b.member.displayName || b.member.userId))
    .sort((a, b) => rank(b.role) - rank(a.role));
  const rows: MemberRow[] = [];
  for (const entry of joined) {
    const previous = rows[rows.length - 1];
    if (!previous || previous.role !== entry.role) {
      rows.push({
        kind: 'header',
        role: entry.role,
        count: joined.filter((other) => other.role === entry.role).length,
      });
    }
    rows.push({ kind: 'member', ...entry });
  }
  return rows;
}

export interface ModerationRights {
  removeMessages: boolean;
  kick: boolean;
  ban: boolean;
}

function threshold(levels: PowerLevelContent | null | undefined, action: 'redact' | 'kick' | 'ban'): number {
  const value = levels?.[action];
  return typeof value === 'number' ? value : 50;
}

/** What the viewer (level L) may do to a user (level T): each action needs its level and L > T. */
export function moderationRights(
  viewerLevel: number,
  targetLevel: number,
  levels: PowerLevelContent | null | undefined,
): ModerationRights {
  const above = viewerLevel > targetLevel;
  return {
    removeMessages: above && viewerLevel >= threshold(levels, 'redact'),
    kick: above && viewerLevel >= threshold(levels, 'kick'),
    ban: above && viewerLevel >= threshold(levels, 'ban'),
  };
}

export const ROLE_CHOICES = [
  { level: 100, label: 'room.members.admin' },
  { level: 50, label: 'room.members.moderator' },
  { level: 0, label: 'room.members.member' },
] as const;
