/** The rows the room list draws for a sidebar view: one flat array of headers, section headers
 * and rooms, which the virtual list shows and the drag-and-drop ordering works on. */
import {
  hasMention,
  HOME_SCOPE,
  partnerName,
  roomName,
  unreadCount,
  type RoomSection,
  type RoomSummary,
  type SpaceNode,
} from '../state/room_records';

/** Where a room sorts: its favourites, the home order, or a space's child order. */
export type SortScope = 'fav' | 'home' | `space:${string}`;

export interface HeaderRow {
  kind: 'header';
  key: string;
  /** Which built-in header: favourites, the main rooms block, or a space of the tree. */
  role: 'favourites' | 'rooms' | 'space';
  title?: string;
  spaceId?: string;
  avatarUrl?: string | null;
  depth: number;
  isRoot?: boolean;
  unread: boolean;
  mention: boolean;
  closed: boolean;
  /** The drop group rooms under it belong to. */
  group: string;
  /** The anchor of a header that moves as a block ("chats" for the main rooms header). */
  anchor?: string;
}

export interface SectionRow {
  kind: 'section';
  key: string;
  section: RoomSection;
  unread: boolean;
  mention: boolean;
  closed: boolean;
  group: string;
  anchor: string;
}

export interface RoomRow {
  kind: 'room';
  key: string;
  room: RoomSummary;
  name: string;
  unread: number;
  mention: boolean;
  compact: boolean;
  category: string;
  group: string;
  scope: SortScope | null;
  depth: number;
}

export type ListRow = HeaderRow | SectionRow | RoomRow;

export interface RowInputs {
  rooms: readonly RoomSummary[];
  /** Ids of rooms that any space lists as a child. */
  inSpace: ReadonlySet<string>;
  homeOrder: readonly string[];
  favouriteOrders: ReadonlyMap<string, number>;
  /** Sections in stored order. */
  sections: readonly RoomSection[];
  tagNames: ReadonlyMap<string, readonly string[]>;
  closed: ReadonlySet<string>;
  selectedId: string | null;
  callRoomId: string | null;
  /** New orders shown before the live data agrees, by scope. */
  overrides?: ReadonlyMap<string, readonly string[]>;
  /** While a section header is dragged, every category counts as closed. */
  allClosed?: boolean;
  collator?: Intl.Collator;
}

const defaultCollator = new Intl.Collator(undefined, { sensitivity: 'base', numeric: true });

function byName(collator: Intl.Collator) {
  return (a: RoomSummary, b: RoomSummary) => collator.compare(roomName(a), roomName(b));
}

/** Sorts by the given id list; rooms not in it come after, in their incoming order. */
function applyOverride(rooms: RoomSummary[], ids: readonly string[] | undefined): RoomSummary[] {
  if (!ids) return rooms;
  const at = new Map(ids.map((id, i) => [id, i]));
  return rooms
    .map((room, i) => ({ room, i }))
    .sort((a, b) => (at.get(a.room.id) ?? ids.length + a.i) - (at.get(b.room.id) ?? ids.length + b.i))
    .map((entry) => entry.room);
}

export function sortByHomeOrder(rooms: readonly RoomSummary[], order: readonly string[], collator = defaultCollator) {
  const at = new Map<string, number>();
  order.forEach((id, i) => {
    if (!at.has(id)) at.set(id, i);
  });
  const names = byName(collator);
  return [...rooms].sort((a, b) => {
    const x = at.get(a.id);
    const y = at.get(b.id);
    if (x !== undefined && y !== undefined) return x - y;
    if (x !== undefined) return -1;
    if (y !== undefined) return 1;
    return names(a, b);
  });
}

/** Rooms with an order first, ascending; ties and rooms without one by name. */
export function sortFavourites(
  rooms: readonly RoomSummary[],
  orders: ReadonlyMap<string, number>,
  collator = defaultCollator,
) {
  const names = byName(collator);
  return [...rooms].sort((a, b) => {
    const x = orders.get(a.id);
    const y = orders.get(b.id);
    if (x !== undefined && y !== undefined && x !== y) return x - y;
    if (x !== undefined && y === undefined) return -1;
    if (x === undefined && y !== undefined) return 1;
    return names(a, b);
  });
}

function isListedRoom(room: RoomSummary): boolean {
  return !room.isInvite && !room.isTombstoned && !room.isDirect && !room.isSpace;
}

function flags(rooms: readonly RoomSummary[]) {
  return {
    unread: rooms.some((room) => unreadCount(room) > 0 || hasMention(room)),
    mention: rooms.some(hasMention),
  };
}

/** The section a room belongs to: the first of its tags that is a section tag. */
export function sectionOf(tags: readonly string[] | undefined, sectionTags: ReadonlySet<string>): string | undefined {
  return tags?.find((tag) => sectionTags.has(tag));
}

/** The built-in anchor of the main rooms block in the section order. */
export const CHATS_ANCHOR = 'chats';

class RowBuilder {
  readonly rows: ListRow[] = [];
  constructor(private readonly inputs: RowInputs) {}

  isClosed(key: string): boolean {
    return !!this.inputs.allClosed || this.inputs.closed.has(key);
  }

  /** The rooms of a category: all of them when it is open; when closed only the selected room
   * and the call's room, as compact rows. */
  rooms(rooms: readonly RoomSummary[], category: string, group: string, scope: SortScope | null, depth = 0) {
    const closed = this.isClosed(category);
    for (const room of rooms) {
      const pinned = room.id === this.inputs.selectedId || room.id === this.inputs.callRoomId;
      if (closed && !pinned) continue;
      this.rows.push({
        kind: 'room',
        key: `${category}|${room.id}`,
        room,
        name: roomName(room),
        unread: unreadCount(room),
        mention: hasMention(room),
        compact: closed,
        category,
        group,
        scope,
        depth,
      });
    }
  }
}

/** Splits rooms by section and lays out favourites, the sections, and the main block, for the
 * home view or the root of a space. */
function scopeRows(
  builder: RowBuilder,
  inputs: RowInputs,
  rooms: readonly RoomSummary[],
  scope: string,
  keys: { favourites: string; rooms: string },
  sortScope: SortScope,
  rootHeader: Omit<HeaderRow, 'unread' | 'mention' | 'closed' | 'kind'>,
) {
  const collator = inputs.collator ?? defaultCollator;
  const favourites = applyOverride(
    sortFavourites(
      rooms.filter((room) => room.isFavourite),
      inputs.favouriteOrders,
      collator,
    ),
    inputs.overrides?.get('fav'),
  );
  const rest = rooms.filter((room) => !room.isFavourite);
  const sectionTags = new Set(inputs.sections.map((section) => section.tag));
  const bySection = new Map<string, RoomSummary[]>();
  const plain: RoomSummary[] = [];
  for (const room of rest) {
    const tag = sectionOf(inputs.tagNames.get(room.id), sectionTags);
    if (tag === undefined) plain.push(room);
    else if (bySection.has(tag)) bySection.get(tag)!.push(room);
    else bySection.set(tag, [room]);
  }

  if (favourites.length > 0) {
    builder.rows.push({
      kind: 'header',
      key: keys.favourites,
      role: 'favourites',
      depth: 0,
      group: 'fav',
      closed: builder.isClosed(keys.favourites),
      ...flags(favourites),
    });
    builder.rooms(favourites, keys.favourites, 'fav', 'fav');
  }
  const shown = inputs.sections.filter((section) => section.spaceId === scope || bySection.has(section.tag));
  const sectionRows = (above: boolean) => {
    for (const section of shown.filter((s) => s.aboveRooms === above)) {
      const key = `${scope}::${section.tag}`;
      const members = bySection.get(section.tag) ?? [];
      builder.rows.push({
        kind: 'section',
        key,
        section,
        group: `section:${section.tag}`,
        anchor: section.tag,
        closed: builder.isClosed(key),
        ...flags(members),
      });
      builder.rooms(members, key, `section:${section.tag}`, sortScope);
    }
  };
  sectionRows(true);
  builder.rows.push({
    kind: 'header',
    ...rootHeader,
    key: keys.rooms,
    closed: builder.isClosed(keys.rooms),
    ...flags(plain),
  });
  builder.rooms(plain, keys.rooms, rootHeader.group, sortScope);
  sectionRows(false);
}

export const HOME_FAVOURITES = 'home-favourites';
export const HOME_ROOMS = 'home-rooms';

/** The rooms of the home view: not invites, not tombstoned, not direct chats, in no space. */
export function homeRooms(inputs: Pick<RowInputs, 'rooms' | 'inSpace'>): RoomSummary[] {
  return inputs.rooms.filter((room) => isListedRoom(room) && !inputs.inSpace.has(room.id));
}

export function homeRows(inputs: RowInputs): ListRow[] {
  const builder = new RowBuilder(inputs);
  const rooms = applyOverride(
    sortByHomeOrder(homeRooms(inputs), inputs.homeOrder, inputs.collator),
    inputs.overrides?.get('home'),
  );
  scopeRows(
    builder,
    inputs,
    rooms,
    HOME_SCOPE,
    { favourites: HOME_FAVOURITES, rooms: HOME_ROOMS },
    'home',
    { key: HOME_ROOMS, role: 'rooms', depth: 0, group: 'rooms', anchor: CHATS_ANCHOR },
  );
  return builder.rows;
}

/** The direct chats, newest activity first; equal times by partner name. */
export function dmRows(inputs: Pick<RowInputs, 'rooms' | 'collator'>): RoomRow[] {
  const collator = inputs.collator ?? defaultCollator;
  return inputs.rooms
    .filter((room) => room.isDirect && !room.isInvite && !room.isSpace && !room.isTombstoned)
    .sort(
      (a, b) =>
        (b.lastActivity ?? 0) - (a.lastActivity ?? 0) || collator.compare(partnerName(a), partnerName(b)),
    )
    .map((room) => ({
      kind: 'room',
      key: `dms|${room.id}`,
      room,
      name: partnerName(room),
      unread: unreadCount(room),
      mention: hasMention(room),
      compact: false,
      category: 'dms',
      group: 'dms',
      scope: null,
      depth: 0,
    }));
}

export interface SpaceRowInputs extends RowInputs {
  spaceId: string;
  graph: readonly SpaceNode[];
  /** Joined spaces by id (their names and avatars). */
  spaces: ReadonlyMap<string, { name?: string | null; avatarUrl?: string | null }>;
}

/** Children sorted as the space orders them: valid order strings first, then by the link's
 * time, then by id. */
function sortedLinks(node: SpaceNode | undefined) {
  const valid = (order: unknown) => typeof order === 'string' && order.length > 0 && order.length <= 50;
  return [...(node?.children ?? [])].sort((a, b) => {
    const x = valid(a.order) ? a.order! : null;
    const y = valid(b.order) ? b.order! : null;
    if (x !== null && y !== null && x !== y) return x < y ? -1 : 1;
    if (x !== null && y === null) return -1;
    if (x === null && y !== null) return 1;
    return a.timestamp - b.timestamp || (a.roomId < b.roomId ? -1 : a.roomId > b.roomId ? 1 : 0);
  });
}

/** The rows of a space view: the space's favourites, sections and root rooms, then each joined
 * sub-space with its rooms. A room listed in a sub-space and its parent shows under the
 * sub-space only (deepest first). */
export function spaceRows(inputs: SpaceRowInputs): ListRow[] {
  const builder = new RowBuilder(inputs);
  const byId = new Map(inputs.rooms.map((room) => [room.id, room]));
  const graph = new Map(inputs.graph.map((node) => [node.spaceId, node]));
  const claimed = new Set<string>();
  interface Level {
    spaceId: string;
    key: string;
    depth: number;
    rooms: RoomSummary[];
    subspaces: Level[];
  }
  const visited = new Set<string>();
  const build = (spaceId: string, key: string, depth: number): Level => {
    visited.add(spaceId);
    const links = sortedLinks(graph.get(spaceId));
    const subspaces: Level[] = [];
    for (const link of links) {
      if (!graph.has(link.roomId) || visited.has(link.roomId)) continue;
      subspaces.push(build(link.roomId, `${key}::${link.roomId}`, depth + 1));
    }
    const rooms: RoomSummary[] = [];
    for (const link of links) {
      const room = byId.get(link.roomId);
      if (!room || !isListedRoom(room) || claimed.has(room.id)) continue;
      claimed.add(room.id);
      rooms.push(room);
    }
    return { spaceId, key, depth, rooms, subspaces };
  };
  const root = build(inputs.spaceId, `${inputs.spaceId}::${inputs.spaceId}`, 0);
  const scope: SortScope = `space:${inputs.spaceId}`;
  scopeRows(
    builder,
    inputs,
    applyOverride(root.rooms, inputs.overrides?.get(scope)),
    inputs.spaceId,
    { favourites: `${inputs.spaceId}::favourites`, rooms: root.key },
    scope,
    { key: root.key, role: 'space', isRoot: true, spaceId: inputs.spaceId, depth: 0, group: 'rooms', anchor: CHATS_ANCHOR },
  );
  const subtree = (level: Level): RoomSummary[] => [...level.rooms, ...level.subspaces.flatMap(subtree)];
  const visit = (level: Level) => {
    const all = subtree(level);
    if (all.length === 0 && level.subspaces.length === 0) return;
    const space = inputs.spaces.get(level.spaceId);
    builder.rows.push({
      kind: 'header',
      key: level.key,
      role: 'space',
      title: space?.name ?? level.spaceId,
      spaceId: level.spaceId,
      avatarUrl: space?.avatarUrl ?? null,
      depth: level.depth,
      group: 'subspaces',
      closed: builder.isClosed(level.key),
      ...flags(all),
    });
    const sub: SortScope = `space:${level.spaceId}`;
    builder.rooms(applyOverride(level.rooms, inputs.overrides?.get(sub)), level.key, 'subspaces', sub, level.depth);
    for (const child of level.subspaces) visit(child);
  };
  for (const child of root.subspaces) visit(child);
  return builder.rows;
}
