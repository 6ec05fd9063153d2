/** Opening a parsed link inside the application: a user link leads to the user's card or a
 * direct chat, a room link to the room, joining it first after asking. Nothing here navigates
 * anywhere but to the page's own room and space addresses. */
import type { RoomSummary, SpaceSummary } from '../spaces/records';
import type { PermalinkTarget } from './permalink';
import { roomPath } from '../app/room_paths';

export interface LinkContext {
  ownUserId: string;
  rooms: readonly RoomSummary[];
  /** The joined spaces. */
  spaces: readonly SpaceSummary[];
  resolveAlias(alias: string): Promise<{ roomId: string; servers: string[] }>;
  join(roomIdOrAlias: string, via: string[] | null): Promise<string>;
  roomDetails(roomId: string): Promise<{ isSpace?: boolean; isDirect?: boolean }>;
  startDm(userId: string): Promise<string>;
  /** Asks the user; true to go on. */
  confirm(question: { kind: 'startDm'; user: string } | { kind: 'join'; room: string }): Promise<boolean>;
  navigate(path: string, state?: { eventId: string }): void;
  /** Shows a user's card at the clicked element; without it, a clicked user link opens the
   * direct chat like any other. */
  openUserCard?(userId: string, anchor: Element): void;
  /** Shows that opening failed, with the error. */
  failed(error: unknown): void;
}

async function openUser(userId: string, context: LinkContext, clicked: Element | undefined): Promise<void> {
  if (userId === context.ownUserId) return;
  if (clicked && context.openUserCard) {
    context.openUserCard(userId, clicked);
    return;
  }
  let roomId = context.rooms.find((room) => room.isDirect && !room.isInvite && room.dmUserId === userId)?.id;
  if (!roomId) {
    if (!(await context.confirm({ kind: 'startDm', user: userId }))) return;
    roomId = await context.startDm(userId);
  }
  context.navigate(roomPath({ id: roomId, isSpace: false, isDirect: true }));
}

async function openRoom(
  target: Extract<PermalinkTarget, { kind: 'room' }>,
  context: LinkContext,
): Promise<void> {
  const given = target.roomIdOrAlias;
  let resolved: { roomId: string; servers: string[] } | null = null;
  if (given.startsWith('#')) {
    resolved = await context.resolveAlias(given).catch(() => null);
    if (resolved && typeof resolved.roomId !== 'string') resolved = null;
  }
  const roomId = resolved?.roomId ?? given;
  const via = target.viaServers.length > 0 ? target.viaServers : (resolved?.servers ?? []);

  const joined = context.rooms.filter((room) => !room.isInvite);
  let found: { id: string; kind: 'space' | 'dm' | 'room' } | null = null;
  const room =
    joined.find((r) => r.id === roomId) ?? (resolved ? undefined : joined.find((r) => r.canonicalAlias === given));
  if (room) found = { id: room.id, kind: room.isSpace ? 'space' : room.isDirect ? 'dm' : 'room' };
  else if (context.spaces.some((space) => space.id === roomId)) found = { id: roomId, kind: 'space' };

  if (!found) {
    const invite = context.rooms.find((r) => r.isInvite && r.id === roomId);
    if (!(await context.confirm({ kind: 'join', room: invite?.name || given }))) return;
    const joinedId = await context.join(resolved ? roomId : given, via.length > 0 ? via : null);
    const details = await context.roomDetails(joinedId).catch(() => null);
    found = { id: joinedId, kind: details?.isSpace ? 'space' : details?.isDirect ? 'dm' : 'room' };
  }
  const path = roomPath({ id: found.id, isSpace: found.kind === 'space', isDirect: found.kind === 'dm' });
  context.navigate(path, target.eventId ? { eventId: target.eventId } : undefined);
}

/** Opens the target; any failure is handed to `failed` and the user stays where they were. */
export async function openLink(target: PermalinkTarget, context: LinkContext, clicked?: Element): Promise<void> {
  try {
    if (target.kind === 'user') await openUser(target.userId, context, clicked);
    else await openRoom(target, context);
  } catch (error) {
    context.failed(error);
  }
}
