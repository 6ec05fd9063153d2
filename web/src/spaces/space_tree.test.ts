import { describe, expect, it } from 'vitest';

import { hierarchyMapOf, type HierarchyMap } from './hierarchy_cache';
import type { SpaceNode } from './records';
import { ancestorsOf, buildSpaceTree, indexGraph, orderedChildren, type SpaceTreeNode } from './space_tree';
import { testChild as child, testLink as link, testRoom as room } from './test_fixtures';

const space = (id: string) => room(id, { isSpace: true });


/** The tree as "space: rooms [sub-trees]" text, to compare at a glance. */
function shape(node: SpaceTreeNode): string {
  const rooms = node.rooms.map((r) => r.id).join(',');
  const subs = node.subspaces.map(shape).join(' ');
  return `${node.spaceId}(${rooms}${subs ? ` ${subs}` : ''})`;
}

describe('the order of a space children', () => {
  it('puts valid orders first, then older links, then room ids, and lists each room once', () => {
    const graph = indexGraph([
      {
        spaceId: '!top:s',
        children: [
          link('!late:s', { timestamp: 5 }),
          link('!b:s', { order: 'b' }),
          link('!bad:s', { order: 'x'.repeat(51), timestamp: 1 }),
          link('!a:s', { order: 'a' }),
          link('!tab:s', { order: '\t', timestamp: 1 }),
          link('!b:s', { order: 'b' }),
          link('!top:s', { order: '0' }),
        ],
      },
    ]);
    expect(orderedChildren('!top:s', graph).map((c) => c.roomId)).toEqual(['!a:s', '!b:s', '!bad:s', '!tab:s', '!late:s']);
  });

  it('keeps graph children without via, and drops hierarchy-only children without via', () => {
    const graph = indexGraph([{ spaceId: '!top:s', children: [link('!novia:s', { via: [] })] }]);
    expect(orderedChildren('!top:s', graph).map((c) => c.roomId)).toEqual(['!novia:s']);
    const hierarchy = hierarchyMapOf({
      space: child('!other:s', { isSpace: true, via: [] }),
      children: [child('!x:s', { via: [] }), child('!y:s')],
      complete: true,
    });
    expect(orderedChildren('!other:s', graph, hierarchy).map((c) => c.roomId)).toEqual(['!y:s']);
  });
});

describe('the tree of a space', () => {
  const rooms = new Map(
    [
      space('!top:s'),
      space('!sub:s'),
      space('!deep:s'),
      room('!shared:s'),
      room('!twice:s'),
      room('!root:s'),
      room('!dm:s', { isDirect: true }),
      room('!invite:s', { isInvite: true }),
      room('!old:s', { isTombstoned: true }),
      room('!deeproom:s'),
    ].map((r) => [r.id, r]),
  );
  const graph: SpaceNode[] = [
    {
      spaceId: '!top:s',
      children: [
        link('!shared:s'),
        link('!root:s'),
        link('!dm:s'),
        link('!invite:s'),
        link('!old:s'),
        link('!unjoined:s'),
        link('!sub:s'),
        link('!emptysub:s'),
      ],
    },
    { spaceId: '!sub:s', children: [link('!shared:s'), link('!twice:s'), link('!deep:s'), link('!top:s')] },
    { spaceId: '!deep:s', children: [link('!twice:s'), link('!deeproom:s')] },
    { spaceId: '!emptysub:s', children: [link('!unjoined:s')] },
  ];

  it('shows a room in a sub-space and its parent only under the sub-space, and a room in two sub-spaces once', () => {
    const tree = buildSpaceTree('!top:s', { graph: indexGraph(graph), rooms });
    expect(shape(tree)).toBe('!top:s(!root:s !sub:s(!shared:s !deep:s(!deeproom:s,!twice:s)))');
  });

  it('leaves out sub-spaces the user has not joined, with their rooms', () => {
    const withoutDeep = graph.filter((node) => node.spaceId !== '!deep:s');
    const roomsWithoutDeep = new Map(rooms);
    roomsWithoutDeep.delete('!deep:s');
    const tree = buildSpaceTree('!top:s', { graph: indexGraph(withoutDeep), rooms: roomsWithoutDeep });
    expect(shape(tree)).toBe('!top:s(!root:s !sub:s(!shared:s,!twice:s))');
  });

  it('walks a space the graph does not know through its cached hierarchy', () => {
    const hierarchies: Record<string, HierarchyMap> = {
      '!lobby:s': hierarchyMapOf({
        space: child('!lobby:s', { isSpace: true }),
        children: [child('!root:s'), child('!sub:s', { isSpace: true })],
        complete: false,
      }),
    };
    const tree = buildSpaceTree('!lobby:s', {
      graph: indexGraph(graph.filter((node) => node.spaceId === '!sub:s')),
      rooms,
      hierarchies: (id) => hierarchies[id],
    });
    expect(shape(tree)).toBe('!lobby:s(!root:s !sub:s(!shared:s,!twice:s))');
  });
});

describe('the ancestors of a space', () => {
  it('follow canonical parents and stop at a cycle', () => {
    const graph = indexGraph([
      { spaceId: '!a:s', children: [], canonicalParent: '!b:s' },
      { spaceId: '!b:s', children: [], canonicalParent: '!c:s' },
      { spaceId: '!c:s', children: [], canonicalParent: '!a:s' },
    ]);
    expect([...ancestorsOf('!a:s', graph)]).toEqual(['!b:s', '!c:s']);
  });
});
