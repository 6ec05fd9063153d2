/** The options of `createRoom` as the create-room and create-space dialogs fill them. */

/** What the user chose for who may join a new room. */
export type RoomAccess = 'space' | 'invite' | 'public';

/** Power levels of a voice room: who may change it; everybody may join its call; ringing others
 * is limited only in public rooms. */
export function voiceRoomPowerLevels(isPublic: boolean): Record<string, unknown> {
  const events: Record<string, number> = {
    'm.room.name': 50,
    'm.room.avatar': 50,
    'm.room.canonical_alias': 50,
    'm.room.history_visibility': 100,
    'm.room.power_levels': 100,
    'm.room.encryption': 100,
    'm.room.server_acl': 100,
    'm.room.tombstone': 100,
    'org.matrix.msc3401.call.member': 0,
  };
  if (isPublic) events['m.call.invite'] = 50;
  return { events };
}

/** Power levels of a new space: only admins invite, kick, ban or change how it is kept. */
export const SPACE_POWER_LEVELS = {
  invite: 100,
  kick: 100,
  ban: 100,
  redact: 50,
  state_default: 50,
  events_default: 50,
  users_default: 0,
  events: {
    'm.room.power_levels': 100,
    'm.room.history_visibility': 100,
    'm.room.tombstone': 100,
    'm.room.encryption': 100,
    'm.room.name': 50,
    'm.room.message': 50,
    'm.room.encrypted': 50,
    'm.sticker': 50,
  },
} as const;

/** The server part of a user id: everything after its first ":". */
export function serverOfUser(userId: string): string {
  const colon = userId.indexOf(':');
  return colon < 0 ? '' : userId.slice(colon + 1);
}

/** The local part of a typed address: without a leading "#" and without ":" and the own
 * server at the end; null when nothing is left. */
export function aliasLocalpart(typed: string, ownServer: string): string | null {
  let text = typed.trim().replace(/^#/, '');
  const suffix = `:${ownServer}`;
  if (ownServer && text.toLowerCase().endsWith(suffix.toLowerCase())) text = text.slice(0, -suffix.length);
  return text === '' ? null : text;
}

export interface FounderChoice {
  founders: string[];
  version: string | null;
}

/** `founders`, `invite` and `roomVersion` when founders were picked and the server has a
 * version for them; nothing otherwise. */
export function founderOptions({ founders, version }: FounderChoice): Record<string, unknown> {
  if (founders.length === 0 || !version) return {};
  return { founders, invite: founders, roomVersion: version };
}

export interface RoomForm {
  name: string;
  topic: string;
  voice: boolean;
  access: RoomAccess;
  encrypted: boolean;
  federate: boolean;
  address: string;
}

/** The options of a new chat or voice room. A public room is never encrypted. */
export function roomOptions(
  form: RoomForm,
  parentSpaceId: string | null,
  ownServer: string,
  founders: FounderChoice,
): Record<string, unknown> {
  const isPublic = form.access === 'public';
  const topic = form.topic.trim();
  const alias = isPublic ? aliasLocalpart(form.address, ownServer) : null;
  return {
    name: form.name.trim(),
    ...(topic ? { topic } : {}),
    isPublic,
    isVoice: form.voice,
    isSpace: false,
    parentSpaceId,
    encrypted: form.encrypted && !isPublic,
    federate: form.federate,
    access: form.access === 'space' && parentSpaceId ? 'restricted' : null,
    ...(alias ? { alias } : {}),
    ...(form.voice
      ? {
          initialState: [{ type: 'org.matrix.msc3401.call', state_key: '', content: {} }],
          powerLevels: voiceRoomPowerLevels(isPublic),
        }
      : {}),
    ...founderOptions(founders),
  };
}

export interface SpaceForm {
  name: string;
  topic: string;
  isPublic: boolean;
  federate: boolean;
  address: string;
}

export function spaceOptions(
  form: SpaceForm,
  parentSpaceId: string | null,
  ownServer: string,
  founders: FounderChoice,
): Record<string, unknown> {
  const topic = form.topic.trim();
  const alias = form.isPublic ? aliasLocalpart(form.address, ownServer) : null;
  return {
    name: form.name.trim(),
    ...(topic ? { topic } : {}),
    isPublic: form.isPublic,
    isSpace: true,
    parentSpaceId,
    federate: form.federate,
    powerLevels: SPACE_POWER_LEVELS,
    ...(alias ? { alias } : {}),
    ...founderOptions(founders),
  };
}
