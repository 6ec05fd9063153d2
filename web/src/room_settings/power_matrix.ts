/** The roles-and-permissions matrix over a room's `m.room.power_levels` content: its rows, the
 * level each row holds now, the role labels of levels, and the content a set of changes gives. */
import type { TFunction } from 'i18next';

import type { TextTable } from '../i18n/texts_en';

type RoleTexts = TextTable['roomSettings']['roles'];

export type PowerContent = Record<string, unknown>;

export type RowKind = 'message' | 'state' | 'top' | 'nested';

export interface PowerRow {
  /** The text key of the row's label. */
  label: keyof RoleTexts['rows'];
  key: string;
  kind: RowKind;
  /** The level when the content does not set it (top-level and nested rows). */
  fallback?: number;
  rooms: boolean;
  spaces: boolean;
}

export interface PowerGroup {
  title: keyof RoleTexts['groups'];
  rows: PowerRow[];
}

const both = { rooms: true, spaces: true };
const roomsOnly = { rooms: true, spaces: false };

/** Every group and row, in the order the matrix shows them. */
export const POWER_GROUPS: readonly PowerGroup[] = [
  { title: 'roles', rows: [{ label: 'defaultRole', key: 'users_default', kind: 'top', fallback: 0, ...both }] },
  {
    title: 'messages',
    rows: [
      { label: 'sendMessages', key: 'm.room.message', kind: 'message', ...roomsOnly },
      { label: 'sendStickers', key: 'm.sticker', kind: 'message', ...roomsOnly },
      { label: 'sendReactions', key: 'm.reaction', kind: 'message', ...roomsOnly },
      { label: 'pinEvents', key: 'm.room.pinned_events', kind: 'state', ...roomsOnly },
      { label: 'notifyEveryone', key: 'room', kind: 'nested', fallback: 50, ...roomsOnly },
      { label: 'otherMessages', key: 'events_default', kind: 'top', fallback: 0, ...roomsOnly },
    ],
  },
  { title: 'calls', rows: [{ label: 'joinCall', key: 'org.matrix.msc3401.call.member', kind: 'state', ...roomsOnly }] },
  {
    title: 'moderation',
    rows: [
      { label: 'invite', key: 'invite', kind: 'top', fallback: 0, ...both },
      { label: 'kick', key: 'kick', kind: 'top', fallback: 50, ...both },
      { label: 'ban', key: 'ban', kind: 'top', fallback: 50, ...both },
      { label: 'redactOthers', key: 'redact', kind: 'top', fallback: 50, ...roomsOnly },
      { label: 'redactOwn', key: 'm.room.redaction', kind: 'message', ...roomsOnly },
    ],
  },
  {
    title: 'profile',
    rows: [
      { label: 'avatar', key: 'm.room.avatar', kind: 'state', ...both },
      { label: 'name', key: 'm.room.name', kind: 'state', ...both },
      { label: 'topic', key: 'm.room.topic', kind: 'state', ...both },
      { label: 'mainAddress', key: 'm.room.canonical_alias', kind: 'state', ...both },
    ],
  },
  {
    title: 'settings',
    rows: [
      { label: 'access', key: 'm.room.join_rules', kind: 'state', ...both },
      { label: 'history', key: 'm.room.history_visibility', kind: 'state', ...roomsOnly },
      { label: 'permissions', key: 'm.room.power_levels', kind: 'state', ...both },
      { label: 'serverAcl', key: 'm.room.server_acl', kind: 'state', ...roomsOnly },
      { label: 'upgrade', key: 'm.room.tombstone', kind: 'state', ...roomsOnly },
      { label: 'encryption', key: 'm.room.encryption', kind: 'state', ...roomsOnly },
      { label: 'otherSettings', key: 'state_default', kind: 'top', fallback: 50, ...both },
      { label: 'emojiPacks', key: 'im.ponies.room_emotes', kind: 'state', ...both },
      { label: 'widgets', key: 'm.room.widget', kind: 'state', ...roomsOnly },
    ],
  },
  { title: 'spaces', rows: [{ label: 'spaceChildren', key: 'm.space.child', kind: 'state', rooms: false, spaces: true }] },
];

/** The groups shown for a room or a space; groups without rows are dropped. */
export function groupsFor(isSpace: boolean): PowerGroup[] {
  return POWER_GROUPS.map((group) => ({
    title: group.title,
    rows: group.rows.filter((row) => (isSpace ? row.spaces : row.rooms)),
  })).filter((group) => group.rows.length > 0);
}

/** A finite number, or a string holding one; anything else is none. */
export function levelNumber(value: unknown): number | null {
  if (typeof value === 'number' && Number.isFinite(value)) return value;
  if (typeof value === 'string' && value.trim() !== '' && Number.isFinite(Number(value))) return Number(value);
  return null;
}

function objectAt(content: PowerContent, key: string): Record<string, unknown> {
  const value = content[key];
  return value && typeof value === 'object' && !Array.isArray(value) ? (value as Record<string, unknown>) : {};
}

/** What a row holds when the content does not set it. */
export function rowDefault(content: PowerContent, row: PowerRow): number {
  if (row.kind === 'state') return levelNumber(content.state_default) ?? 50;
  if (row.kind === 'message') return levelNumber(content.events_default) ?? 0;
  return row.fallback ?? 0;
}

/** The level a row holds now. */
export function rowValue(content: PowerContent, row: PowerRow): number {
  if (row.kind === 'top') return levelNumber(content[row.key]) ?? rowDefault(content, row);
  const map = objectAt(content, row.kind === 'nested' ? 'notifications' : 'events');
  return levelNumber(map[row.key]) ?? rowDefault(content, row);
}

/** The content with the changed rows (by key) written; the rest as it was. */
export function applyChanges(content: PowerContent, rows: readonly PowerRow[], changes: ReadonlyMap<string, number>): PowerContent {
  const next: PowerContent = { ...content };
  for (const row of rows) {
    const value = changes.get(row.key);
    if (value === undefined) continue;
    if (row.kind === 'top') {
      if (value !== rowDefault(content, row) || row.key in content) next[row.key] = value;
      continue;
    }
    const mapKey = row.kind === 'nested' ? 'notifications' : 'events';
    const map = { ...objectAt(next, mapKey) };
    if (value === rowDefault(content, row)) delete map[row.key];
    else map[row.key] = value;
    if (Object.keys(map).length === 0) delete next[mapKey];
    else next[mapKey] = map;
  }
  return next;
}

/** The label of a level: Admin, Moderator, Member, Muted below 0, Level above 100, with the
 * number wherever the level is not exactly 100, 50 or 0. */
export function roleLabel(level: number, t: TFunction): string {
  if (level === Infinity) return t('room.members.founder');
  if (level === 100) return t('room.members.admin');
  if (level === 50) return t('room.members.moderator');
  if (level === 0) return t('room.members.member');
  if (level < 0) return `${t('room.members.muted')} ${level}`;
  if (level > 100) return `${t('room.settings.permissions.level')} ${level}`;
  const base = level > 50 ? t('room.members.moderator') : t('room.members.member');
  return `${base} ${level}`;
}

/** The levels every row offers: 100, 50, 0 and each non-negative level held by someone,
 * highest first. */
export function levelChoices(content: PowerContent): number[] {
  const levels = new Set([100, 50, 0]);
  for (const value of Object.values(objectAt(content, 'users'))) {
    const level = levelNumber(value);
    if (level !== null && level >= 0) levels.add(level);
  }
  return [...levels].sort((a, b) => b - a);
}
