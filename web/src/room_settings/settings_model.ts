/** The settings dialog's model: what it shows of a room and what it may change, from the
 * room's settings record and the user's level. Views take it, so they need no core. */
import type { RoomSettings } from '../hooks/core_queries';
import { maySendState, userLevel } from '../hooks/permissions';

export type AccessRule = 'invite' | 'restricted' | 'knock' | 'public';
export type HistoryVisibility = 'world_readable' | 'shared' | 'invited' | 'joined';

export interface SettingsView {
  roomId: string;
  isSpace: boolean;
  name: string;
  topic: string;
  avatarUrl: string | null;
  access: AccessRule;
  history: HistoryVisibility;
  encrypted: boolean;
  roomVersion: string;
  main: string | null;
  alternatives: string[];
  localAliases: string[];
  powerLevels: Record<string, unknown>;
  ownLevel: number;
  may: {
    name: boolean;
    topic: boolean;
    avatar: boolean;
    access: boolean;
    history: boolean;
    encryption: boolean;
    addresses: boolean;
    upgrade: boolean;
    permissions: boolean;
  };
}

const HISTORY: readonly HistoryVisibility[] = ['world_readable', 'shared', 'invited', 'joined'];

/** The join rule as the dialog offers it: "knock_restricted" shows as knocking. */
export function accessOf(rule: unknown): AccessRule {
  if (rule === 'public' || rule === 'restricted') return rule;
  if (rule === 'knock' || rule === 'knock_restricted') return 'knock';
  return 'invite';
}

function texts(value: unknown): string[] {
  return Array.isArray(value) ? value.filter((item): item is string => typeof item === 'string') : [];
}

function text(value: unknown): string {
  return typeof value === 'string' ? value : '';
}

export function settingsView(settings: RoomSettings, roomId: string, userId: string): SettingsView {
  const history = HISTORY.find((value) => value === settings.historyVisibility) ?? 'joined';
  const may = (type: string) => maySendState(settings, userId, type);
  return {
    roomId,
    isSpace: settings.isSpace === true,
    name: text(settings.name),
    topic: text(settings.topic),
    avatarUrl: text(settings.avatarUrl) || null,
    access: accessOf(settings.joinRule),
    history,
    encrypted: settings.encrypted === true,
    roomVersion: text(settings.roomVersion) || '1',
    main: typeof settings.canonicalAlias === 'string' && settings.canonicalAlias ? settings.canonicalAlias : null,
    alternatives: texts(settings.altAliases),
    localAliases: texts(settings.localAliases),
    powerLevels: (settings.powerLevels ?? {}) as Record<string, unknown>,
    ownLevel: userLevel(settings, userId),
    may: {
      name: may('m.room.name'),
      topic: may('m.room.topic'),
      avatar: may('m.room.avatar'),
      access: may('m.room.join_rules'),
      history: may('m.room.history_visibility'),
      encryption: may('m.room.encryption'),
      addresses: may('m.room.canonical_alias'),
      upgrade: may('m.room.tombstone'),
      permissions: may('m.room.power_levels'),
    },
  };
}
