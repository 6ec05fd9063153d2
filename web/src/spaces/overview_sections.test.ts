import { describe, expect, it } from 'vitest';

import { hierarchyMapOf, type HierarchyMap } from './hierarchy_cache';
import { overviewSections } from './overview_sections';
import type { RoomSummary, SpaceChild } from './records';
import { indexGraph } from './space_tree';
import { testChild, testLink as link, testRoom } from './test_fixtures';


const room = (id: string, extra: Partial<RoomSummary> = {}) => testRoom(id, { name: `joined ${id}`, ...extra });

const child = (id: string, extra: Partial<SpaceChild> = {}) =>
  testChild(id, { name: `listed ${id}`, memberCount: 4, ...extra });

describe('the overview sections', () => {
  const graph = indexGraph([
    { spaceId: '!top:s', children: [link('!general:s'), link('!shared:s'), link('!sub:s', { suggested: true }), link('!old:s')] },
    { spaceId: '!sub:s', children: [link('!shared:s'), link('!public:s'), link('!private:s'), link('!asked:s'), link('!deep:s')] },
  ]);
  const rooms = new Map(
    [
      room('!top:s', { isSpace: true }),
      room('!sub:s', { isSpace: true, name: 'Sub', memberCount: 7 }),
      room('!general:s'),
      room('!shared:s'),
      room('!old:s', { isTombstoned: true }),
      room('!asked:s', { isKnocked: true }),
    ].map((r) => [r.id, r]),
  );
  const hierarchies: Record<string, HierarchyMap> = {
    '!sub:s': hierarchyMapOf({
      space: child('!sub:s', { isSpace: true }),
      children: [
        child('!public:s', { joinRule: 'public', topic: 'open to all' }),
        child('!private:s', { joinRule: 'invite' }),
        child('!asked:s', { joinRule: 'knock' }),
        child('!deep:s', { isSpace: true, name: 'Deep' }),
      ],
      complete: true,
    }),
    '!deep:s': hierarchyMapOf({
      space: child('!deep:s', { isSpace: true }),
      children: [child('!shared:s', { joinRule: 'public' }), child('!deeper:s', { joinRule: 'knock' })],
      complete: true,
    }),
  };
  const sections = overviewSections('!top:s', { graph, rooms, hierarchies: (id) => hierarchies[id], joinedSpaces: new Set<string>() });

  it('lists the root rooms no sub-space lists, then the sub-spaces level by level', () => {
    expect(sections.map((s) => [s.key, s.depth, s.rooms.map((r) => r.roomId)])).toEqual([
      ['!top:s::root', 0, ['!general:s']],
      ['!top:s::!sub:s', 1, ['!asked:s', '!public:s']],
      ['!top:s::!deep:s', 2, ['!shared:s', '!deeper:s']],
    ]);
  });

  it('describes joined, offered and requested rooms and sub-spaces', () => {
    const [, sub, deep] = sections;
    expect(sub).toMatchObject({ spaceName: 'Sub', isJoined: true, isSuggested: true, memberCount: 7, roomsLoaded: true });
    expect(deep).toMatchObject({ spaceName: 'Deep', isJoined: false, roomsLoaded: true, viaServers: ['s.org'] });
    expect(sub.rooms[1]).toMatchObject({ name: 'listed !public:s', topic: 'open to all', isJoined: false, joinRule: 'public', memberCount: 4 });
    expect(sub.rooms[0]).toMatchObject({ isJoined: false, isKnocking: true });
    expect(deep.rooms[0]).toMatchObject({ name: 'joined !shared:s', isJoined: true });
  });

  it('counts a sub-space as joined when only the list of joined spaces holds it', () => {
    const withoutSub = new Map([...rooms].filter(([id]) => id !== '!sub:s'));
    const list = overviewSections('!top:s', { graph, rooms: withoutSub, hierarchies: (id) => hierarchies[id], joinedSpaces: new Set(['!sub:s']) });
    expect(list.find((section) => section.spaceId === '!sub:s')?.isJoined).toBe(true);
    expect(list.find((section) => section.spaceId === '!deep:s')?.isJoined).toBe(false);
  });
});
