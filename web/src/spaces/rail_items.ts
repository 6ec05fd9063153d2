/** The spaces bar's entries: the joined top-level spaces and the pinned sub-spaces in the user's
 * order, and the badges of Home, Direct Messages and each space's tree: the unread and mention
 * dot, and whether the user's own call is in a room there. */
import { descendantsOf } from '../hooks/space_graph';
import { isValidOrder } from '../room_list/order_strings';
import { unreadCount } from '../state/room_records';
import type { RoomSummary, SpaceNode, SpaceSummary } from './records';

export interface RailSpace {
  id: string;
  name: string;
  avatarUrl: string | null;
  pinned: boolean;
}

export interface Dot {
  unread: boolean;
  mention: boolean;
  /** The user's current call is in one of the rooms. */
  call: boolean;
}

/** The spaces of the bar: top-level spaces, then pinned sub-spaces that are not top-level and
 * still in the graph, sorted together by their order (valid orders first, compared as text;
 * otherwise the list order stays). */
export function railSpaces(
  topLevel: readonly SpaceSummary[],
  pinned: readonly string[],
  allSpaces: readonly SpaceSummary[],
  graph: { has(spaceId: string): boolean },
  orderOf: (spaceId: string) => unknown,
): RailSpace[] {
  const top = new Set(topLevel.map((space) => space.id));
  const names = new Map(allSpaces.map((space) => [space.id, space]));
  const items: RailSpace[] = topLevel.map((space) => ({ id: space.id, name: space.name, avatarUrl: space.avatarUrl ?? null, pinned: false }));
  for (const id of pinned) {
    if (top.has(id) || !graph.has(id) || items.some((item) => item.id === id)) continue;
    const known = names.get(id);
    items.push({ id, name: known?.name || id, avatarUrl: known?.avatarUrl ?? null, pinned: true });
  }
  const indexed = items.map((item, index) => ({ item, index, order: orderOf(item.id) }));
  indexed.sort((a, b) => {
    const aValid = isValidOrder(a.order);
    const bValid = isValidOrder(b.order);
    if (aValid && bValid && a.order !== b.order) return (a.order as string) < (b.order as string) ? -1 : 1;
    if (aValid !== bValid) return aValid ? -1 : 1;
    return a.index - b.index;
  });
  return indexed.map((entry) => entry.item);
}

function dotOf(rooms: Iterable<RoomSummary>, callRoomId: string | null): Dot {
  let unread = false;
  let mention = false;
  let call = false;
  for (const room of rooms) {
    if (room.unreadMentions > 0) mention = true;
    if (unreadCount(room) > 0 || room.unreadMentions > 0) unread = true;
    if (room.id === callRoomId) call = true;
  }
  return { unread, mention, call };
}

/** Rooms that count for dots: joined, not direct chats, not replaced. */
function countsForSpaces(room: RoomSummary | undefined): room is RoomSummary {
  return !!room && !room.isInvite && !room.isDirect && !room.isTombstoned && !room.isSpace;
}

export function spaceDot(
  spaceId: string,
  graph: readonly SpaceNode[],
  rooms: ReadonlyMap<string, RoomSummary>,
  callRoomId: string | null = null,
): Dot {
  return dotOf([...descendantsOf(graph, spaceId)].map((id) => rooms.get(id)).filter(countsForSpaces), callRoomId);
}

export function homeDot(
  rooms: ReadonlyMap<string, RoomSummary>,
  inSomeSpace: ReadonlySet<string>,
  callRoomId: string | null = null,
): Dot {
  return dotOf([...rooms.values()].filter((room) => countsForSpaces(room) && !inSomeSpace.has(room.id)), callRoomId);
}

export function directDot(rooms: ReadonlyMap<string, RoomSummary>, callRoomId: string | null = null): Dot {
  return dotOf([...rooms.values()].filter((room) => room.isDirect && !room.isInvite && !room.isTombstoned), callRoomId);
}

/** The next entry of the bar when stepping up or down, wrapping around. */
export function stepView(views: readonly string[], current: string, step: 1 | -1): string | null {
  if (views.length === 0) return null;
  const at = views.indexOf(current);
  const from = at < 0 ? (step === 1 ? -1 : 0) : at;
  return views[(from + step + views.length) % views.length];
}
