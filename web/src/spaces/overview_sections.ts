/** The sections of a space overview: the rooms directly in the space, then one section per
 * sub-space found through the graph and the cached hierarchies. A room listed in several
 * places of the tree shows once, in the deepest place reached first. */
import type { HierarchyEntry, HierarchyMap } from './hierarchy_cache';
import type { RoomSummary } from './records';
import { orderedChildren, type ChildRef, type GraphIndex } from './space_tree';

export interface OverviewRoom {
  roomId: string;
  name: string;
  avatarMxc: string | null;
  topic: string | null;
  memberCount: number;
  isJoined: boolean;
  isKnocking: boolean;
  joinRule: string | null;
  viaServers: string[];
  isSuggested: boolean;
}

export interface OverviewSection {
  /** The space id and "::root", or the space id, "::" and the sub-space id. */
  key: string;
  /** The sub-space, or null for the root section. */
  spaceId: string | null;
  spaceName: string;
  spaceAvatarMxc: string | null;
  isJoined: boolean;
  isSuggested: boolean;
  viaServers: string[];
  memberCount: number;
  /** How deep the sub-space sits below the space (1 for a direct sub-space). */
  depth: number;
  rooms: OverviewRoom[];
  /** Whether the section's rooms are known (its hierarchy, or the graph for a joined space). */
  roomsLoaded: boolean;
}

export interface OverviewInputs {
  graph: GraphIndex;
  rooms: ReadonlyMap<string, RoomSummary>;
  hierarchies(spaceId: string): HierarchyMap | undefined;
  /** The joined spaces (the room list need not hold them). */
  joinedSpaces: ReadonlySet<string>;
}

/** Join rules under which a room the user is not in is offered. */
const OFFERED_RULES = new Set(['public', 'knock', 'restricted', 'knock_restricted']);

export function isJoinedRoom(room: RoomSummary | undefined): boolean {
  return !!room && !room.isInvite && !room.isKnocked;
}

/** Whether the child is a space, by what anyone knows of it. */
function isSpaceChild(id: string, parent: string, inputs: OverviewInputs): boolean {
  return (
    inputs.rooms.get(id)?.isSpace === true ||
    (inputs.graph.get(id)?.children.length ?? 0) > 0 ||
    inputs.hierarchies(parent)?.rooms[id]?.room_type === 'm.space' ||
    inputs.hierarchies(id)?.rooms[id]?.room_type === 'm.space'
  );
}

function entryFor(id: string, parent: string, inputs: OverviewInputs): HierarchyEntry | undefined {
  return inputs.hierarchies(parent)?.rooms[id] ?? inputs.hierarchies(id)?.rooms[id];
}

/** A room row, or null when the room is not shown: a replaced joined room, or one the user is
 * not in whose join rule does not let them in or ask. */
function overviewRoom(child: ChildRef, parent: string, inputs: OverviewInputs): OverviewRoom | null {
  const room = inputs.rooms.get(child.roomId);
  const entry = entryFor(child.roomId, parent, inputs);
  const joined = isJoinedRoom(room);
  const knocking = room?.isKnocked === true;
  if (joined && room?.isTombstoned) return null;
  if (!joined && !knocking && !OFFERED_RULES.has(entry?.join_rule ?? '')) return null;
  return {
    roomId: child.roomId,
    name: (joined ? room?.name : null) || entry?.name || room?.name || child.roomId,
    avatarMxc: (joined ? room?.avatarUrl : null) ?? entry?.avatar_url ?? null,
    topic: (joined ? room?.topic : null) ?? entry?.topic ?? null,
    memberCount: (joined ? room?.memberCount : undefined) ?? entry?.num_joined_members ?? 0,
    isJoined: joined,
    isKnocking: knocking,
    joinRule: entry?.join_rule ?? null,
    viaServers: child.via.length > 0 ? child.via : (entry?.via ?? []),
    isSuggested: child.suggested,
  };
}

export function overviewSections(spaceId: string, inputs: OverviewInputs): OverviewSection[] {
  // Which space owns each room: sub-spaces are walked before their parent's rooms.
  const owner = new Map<string, string>();
  const walked = new Set<string>();
  const childrenOf = (id: string) => orderedChildren(id, inputs.graph, inputs.hierarchies(id));
  const claim = (id: string) => {
    walked.add(id);
    const children = childrenOf(id);
    for (const child of children) {
      if (!walked.has(child.roomId) && isSpaceChild(child.roomId, id, inputs)) claim(child.roomId);
    }
    for (const child of children) {
      if (!owner.has(child.roomId) && !isSpaceChild(child.roomId, id, inputs)) owner.set(child.roomId, id);
    }
  };
  claim(spaceId);

  const roomsOf = (id: string): OverviewRoom[] =>
    childrenOf(id)
      .filter((child) => owner.get(child.roomId) === id)
      .map((child) => overviewRoom(child, id, inputs))
      .filter((row): row is OverviewRoom => row !== null);

  const root = inputs.hierarchies(spaceId);
  const sections: OverviewSection[] = [
    {
      key: `${spaceId}::root`,
      spaceId: null,
      spaceName: '',
      spaceAvatarMxc: null,
      isJoined: true,
      isSuggested: false,
      viaServers: [],
      memberCount: root?.rooms[spaceId]?.num_joined_members ?? 0,
      depth: 0,
      rooms: roomsOf(spaceId),
      roomsLoaded: inputs.graph.has(spaceId) || root !== undefined,
    },
  ];

  // Sub-spaces level by level: the direct ones in child order, then what lies below them.
  const seen = new Set<string>([spaceId]);
  let level: { child: ChildRef; parent: string }[] = childrenOf(spaceId)
    .filter((child) => isSpaceChild(child.roomId, spaceId, inputs))
    .map((child) => ({ child, parent: spaceId }));
  for (let depth = 1; level.length > 0; depth++) {
    const next: typeof level = [];
    for (const { child, parent } of level) {
      const id = child.roomId;
      if (seen.has(id)) continue;
      seen.add(id);
      const summary = inputs.rooms.get(id);
      const entry = entryFor(id, parent, inputs);
      const joined = isJoinedRoom(summary) || inputs.joinedSpaces.has(id);
      sections.push({
        key: `${spaceId}::${id}`,
        spaceId: id,
        spaceName: (joined ? summary?.name : null) || entry?.name || summary?.name || id,
        spaceAvatarMxc: (joined ? summary?.avatarUrl : null) ?? entry?.avatar_url ?? null,
        isJoined: joined,
        isSuggested: child.suggested,
        viaServers: child.via.length > 0 ? child.via : (entry?.via ?? []),
        memberCount: (joined ? summary?.memberCount : undefined) ?? entry?.num_joined_members ?? 0,
        depth,
        rooms: roomsOf(id),
        roomsLoaded: inputs.graph.has(id) || inputs.hierarchies(id) !== undefined,
      });
      for (const sub of childrenOf(id)) {
        if (!seen.has(sub.roomId) && isSpaceChild(sub.roomId, id, inputs)) next.push({ child: sub, parent: id });
      }
    }
    level = next;
  }
  return sections;
}
