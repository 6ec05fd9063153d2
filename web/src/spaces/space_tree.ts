/** The tree of a space: its children in order, and the joined rooms under the space and its
 * sub-spaces, each room in one place only. Pure functions over the space graph, the cached
 * hierarchies and the room list. */
import { isValidOrder } from '../room_list/order_strings';
import type { HierarchyMap } from './hierarchy_cache';
import type { RoomSummary, SpaceLink, SpaceNode } from './records';

function compareText(a: string, b: string): number {
  return a < b ? -1 : a > b ? 1 : 0;
}

/** Child links in display order: valid orders first (character by character), then the link's
 * time (oldest first), then the room id. */
export function compareLinks(a: SpaceLink, b: SpaceLink): number {
  const aValid = isValidOrder(a.order);
  const bValid = isValidOrder(b.order);
  if (aValid && bValid && a.order !== b.order) return compareText(a.order as string, b.order as string);
  if (aValid !== bValid) return aValid ? -1 : 1;
  if (a.timestamp !== b.timestamp) return a.timestamp - b.timestamp;
  return compareText(a.roomId, b.roomId);
}

/** The state event that links a child into a space. */
export const SPACE_CHILD_EVENT = 'm.space.child';

export interface ChildRef {
  roomId: string;
  via: string[];
  suggested: boolean;
  order: string | null;
}

export type GraphIndex = ReadonlyMap<string, SpaceNode>;

export function indexGraph(graph: readonly SpaceNode[]): Map<string, SpaceNode> {
  return new Map(graph.map((node) => [node.spaceId, node]));
}

/** A space's children in order: from the graph when it knows the space (each room once, the
 * space itself left out), else the hierarchy's entries that carry a via server. */
export function orderedChildren(spaceId: string, graph: GraphIndex, hierarchy?: HierarchyMap): ChildRef[] {
  const node = graph.get(spaceId);
  if (node) {
    const seen = new Set<string>([spaceId]);
    const links = [...node.children].sort(compareLinks).filter((link) => {
      if (seen.has(link.roomId)) return false;
      seen.add(link.roomId);
      return true;
    });
    return links.map((link) => ({
      roomId: link.roomId,
      via: link.via ?? [],
      suggested: link.suggested === true,
      order: isValidOrder(link.order) ? link.order : null,
    }));
  }
  if (!hierarchy) return [];
  return Object.values(hierarchy.rooms)
    .filter((entry) => entry.room_id !== spaceId && entry.via.length > 0)
    .map((entry) => ({ roomId: entry.room_id, via: entry.via, suggested: entry.suggested, order: null }));
}

/** A room that shows in a space's tree: joined, and not an invite, a direct chat, a space or a
 * replaced room. */
export function isTreeRoom(room: RoomSummary | undefined): room is RoomSummary {
  return !!room && !room.isInvite && !room.isKnocked && !room.isTombstoned && !room.isDirect && !room.isSpace;
}

export interface SpaceTreeNode {
  spaceId: string;
  /** Direct rooms of this space that no deeper space of the tree claimed. */
  rooms: RoomSummary[];
  subspaces: SpaceTreeNode[];
}

export interface TreeInputs {
  graph: GraphIndex;
  rooms: ReadonlyMap<string, RoomSummary>;
  /** Cached hierarchies by space id. */
  hierarchies?: (spaceId: string) => HierarchyMap | undefined;
  /** Joined spaces: the graph's own, and any the caller knows besides. */
  isJoinedSpace?: (spaceId: string) => boolean;
}

/** The tree under a space. Sub-spaces are walked before their parent's rooms, so a room listed
 * by a sub-space and by its parent (or by two sub-spaces) shows once, in the deepest place
 * reached first; every space is visited once, so cycles end. A sub-space shows only when it is
 * joined and has something to show. */
export function buildSpaceTree(spaceId: string, inputs: TreeInputs): SpaceTreeNode {
  const claimed = new Set<string>();
  const visited = new Set<string>();
  const hasLinks = (id: string) => (inputs.graph.get(id)?.children.length ?? 0) > 0;
  const joinedSpace = (id: string) => {
    const room = inputs.rooms.get(id);
    return (room?.isSpace === true && !room.isInvite) || inputs.isJoinedSpace?.(id) === true || hasLinks(id);
  };
  const isSpace = (id: string, parent: string) =>
    inputs.rooms.get(id)?.isSpace === true || hasLinks(id) || inputs.hierarchies?.(parent)?.rooms[id]?.room_type === 'm.space';

  const walk = (id: string): SpaceTreeNode => {
    visited.add(id);
    const children = orderedChildren(id, inputs.graph, inputs.hierarchies?.(id));
    const subspaces: SpaceTreeNode[] = [];
    for (const child of children) {
      if (visited.has(child.roomId) || !isSpace(child.roomId, id) || !joinedSpace(child.roomId)) continue;
      const node = walk(child.roomId);
      if (node.rooms.length > 0 || node.subspaces.length > 0) subspaces.push(node);
    }
    const rooms: RoomSummary[] = [];
    for (const child of children) {
      const room = inputs.rooms.get(child.roomId);
      if (claimed.has(child.roomId) || !isTreeRoom(room)) continue;
      claimed.add(child.roomId);
      rooms.push(room);
    }
    return { spaceId: id, rooms, subspaces };
  };
  return walk(spaceId);
}

/** A space's ancestors through each space's canonical parent, at most 20 steps. */
export function ancestorsOf(spaceId: string, graph: GraphIndex): Set<string> {
  const found = new Set<string>();
  let current = graph.get(spaceId)?.canonicalParent ?? null;
  for (let step = 0; step < 20 && current && !found.has(current) && current !== spaceId; step++) {
    found.add(current);
    current = graph.get(current)?.canonicalParent ?? null;
  }
  return found;
}
