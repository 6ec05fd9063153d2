import { describe, expect, it } from 'vitest';

import { directDot, homeDot, spaceDot } from './rail_items';
import { testLink, testRoom } from './test_fixtures';

// Space !outer holds !sub, which holds !deep; !loose is in no space; !dm is a direct chat.
const graph = [
  { spaceId: '!outer', children: [testLink('!sub'), testLink('!inner-dm')] },
  { spaceId: '!sub', children: [testLink('!deep'), testLink('!invited'), testLink('!outer')] },
];
const rooms = new Map(
  [
    testRoom('!outer', { isSpace: true }),
    testRoom('!sub', { isSpace: true }),
    testRoom('!deep'),
    testRoom('!invited', { isInvite: true }),
    testRoom('!inner-dm', { isDirect: true }),
    testRoom('!loose'),
    testRoom('!old', { isTombstoned: true }),
    testRoom('!dm', { isDirect: true }),
  ].map((room) => [room.id, room]),
);
const inSomeSpace = new Set(['!sub', '!deep', '!invited', '!inner-dm']);

describe('the call badge of the spaces bar', () => {
  it.each([
    // call room, badge on: the outer space, home, direct messages
    ['!deep', [true, false, false]],
    ['!loose', [false, true, false]],
    ['!dm', [false, false, true]],
    // A direct chat inside a space badges Direct Messages only, as its dots do.
    ['!inner-dm', [false, false, true]],
    // Invites and replaced rooms count nowhere.
    ['!invited', [false, false, false]],
    ['!old', [false, false, false]],
    [null, [false, false, false]],
  ] as const)('a call in %s', (callRoomId, [inSpace, atHome, inDirect]) => {
    expect(spaceDot('!outer', graph, rooms, callRoomId).call).toBe(inSpace);
    expect(homeDot(rooms, inSomeSpace, callRoomId).call).toBe(atHome);
    expect(directDot(rooms, callRoomId).call).toBe(inDirect);
  });

  it('covers the whole tree of a sub-space, walked once despite a cycle', () => {
    expect(spaceDot('!sub', graph, rooms, '!deep').call).toBe(true);
    expect(spaceDot('!sub', graph, rooms, '!loose').call).toBe(false);
  });
});
