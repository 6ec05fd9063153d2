import { describe, expect, it } from 'vitest';

import { belongsToView, layoutForRoute, type LayoutState } from './navigation';
import { room } from './test_rooms';

const graph = [
  { spaceId: '!s1', children: [{ roomId: '!in', via: [], suggested: false, timestamp: 0 }] },
  { spaceId: '!s2', children: [{ roomId: '!in', via: [], suggested: false, timestamp: 0 }, { roomId: '!s1', via: [], suggested: false, timestamp: 0 }] },
];
const before: LayoutState = { sidebarView: 'home', currentSpaceId: '!s2', currentRoomId: null };

describe('the layout state of a route', () => {
  it.each([
    ['/dm/!d%3Ahs', null, { sidebarView: 'dms', currentSpaceId: null, currentRoomId: '!d:hs' }],
    ['/space/!s1', null, { sidebarView: 'space', currentSpaceId: '!s1', currentRoomId: null }],
    ['/r/!in', null, { sidebarView: 'space', currentSpaceId: '!s2', currentRoomId: '!in' }],
    ['/r/!in', { sidebarView: 'home' as const }, { sidebarView: 'home', currentSpaceId: null, currentRoomId: '!in' }],
    ['/r/!lone', null, { sidebarView: 'home', currentSpaceId: null, currentRoomId: '!lone' }],
    ['/', { sidebarView: 'dms' as const }, { sidebarView: 'dms', currentSpaceId: null, currentRoomId: null }],
  ])('%s with %j', (path, state, layout) => expect(layoutForRoute(path, state, before, graph)).toEqual(layout));

  it('takes the first space holding the room when the current one does not', () => {
    expect(layoutForRoute('/r/!in', null, { ...before, currentSpaceId: null }, graph).currentSpaceId).toBe('!s1');
  });

  it('counts a room to a view by its kind and place', () => {
    const inSpace = new Set(['!in']);
    expect(belongsToView(room('!in'), '!s2', inSpace, graph)).toBe(true);
    expect(belongsToView(room('!in'), 'home', inSpace, graph)).toBe(false);
    expect(belongsToView(room('!d', { isDirect: true }), 'dms', inSpace, graph)).toBe(true);
    expect(belongsToView(room('!d', { isDirect: true, isInvite: true }), 'dms', inSpace, graph)).toBe(false);
  });
});
