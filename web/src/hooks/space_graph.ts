/** Questions about the space graph: a list of spaces, each with its child links. */
import type { SpaceLink, SpaceNode } from '../state/room_records';

/** Ids of the spaces whose children include the room. */
export function parentsOf(graph: readonly SpaceNode[], roomId: string): string[] {
  return graph.filter((node) => node.children.some((child) => child.roomId === roomId)).map((node) => node.spaceId);
}

export function childrenOf(graph: readonly SpaceNode[], spaceId: string): SpaceLink[] {
  return graph.find((node) => node.spaceId === spaceId)?.children ?? [];
}

/** Every room id reachable through children, each once; cycles end. */
export function descendantsOf(graph: readonly SpaceNode[], spaceId: string): Set<string> {
  const byId = new Map(graph.map((node) => [node.spaceId, node]));
  const found = new Set<string>();
  const visited = new Set<string>([spaceId]);
  const queue = [spaceId];
  while (queue.length > 0) {
    const node = byId.get(queue.shift()!);
    for (const child of node?.children ?? []) {
      found.add(child.roomId);
      if (!visited.has(child.roomId)) {
        visited.add(child.roomId);
        queue.push(child.roomId);
      }
    }
  }
  return found;
}

export function isInSpace(graph: readonly SpaceNode[], roomId: string): boolean {
  return graph.some((node) => node.children.some((child) => child.roomId === roomId));
}
