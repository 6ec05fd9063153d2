import { describe, expect, it } from 'vitest';

import type { RoomSection } from '../state/room_records';
import { dmRows, homeRows, spaceRows, type ListRow, type RowInputs } from './list_rows';
import { room } from './test_rooms';

function inputs(extra: Partial<RowInputs> = {}): RowInputs {
  return {
    rooms: [],
    inSpace: new Set(),
    homeOrder: [],
    favouriteOrders: new Map(),
    sections: [],
    tagNames: new Map(),
    closed: new Set(),
    selectedId: null,
    callRoomId: null,
    ...extra,
  };
}

/** The rows as short text: headers in brackets, compact rooms with a star. */
function shape(rows: ListRow[]): string[] {
  return rows.map((row) => {
    if (row.kind === 'header') return `[${row.title ?? row.key}${row.mention ? ' @' : row.unread ? ' •' : ''}]`;
    if (row.kind === 'section') return `[${row.section.name}${row.unread ? ' •' : ''}]`;
    return row.compact ? `${row.name}*` : row.name;
  });
}

const sections: RoomSection[] = [
  { tag: 'x.work', name: 'Work', spaceId: 'home-space', aboveRooms: true },
  { tag: 'x.later', name: 'Later', spaceId: 'home-space', aboveRooms: false },
  { tag: 'x.other', name: 'Elsewhere', spaceId: '!space', aboveRooms: false },
];

describe('home rows', () => {
  const rooms = [
    room('!zeta', { isFavourite: true }),
    room('!alpha', { isFavourite: true }),
    room('!beta', { isFavourite: true }),
    room('!desk', { unreadNotifications: 3 }),
    room('!coffee'),
    room('!attic', { unreadMentions: 1 }),
    room('!dm', { isDirect: true }),
    room('!invite', { isInvite: true }),
    room('!old', { isTombstoned: true }),
    room('!spaced'),
    room('!space', { isSpace: true }),
  ];
  const base = inputs({
    rooms,
    sections,
    inSpace: new Set(['!spaced']),
    homeOrder: ['!coffee', 7 as unknown as string, '!attic'],
    favouriteOrders: new Map([
      ['!zeta', 0.2],
      ['!beta', 0.2],
    ]),
    tagNames: new Map([
      ['!desk', ['m.lowpriority', 'x.work']],
      ['!zeta', ['m.favourite', 'x.work']],
    ]),
  });

  it('lay out favourites, sections above, the rooms, and sections below', () => {
    // Favourites by order, ties by name, unordered last; a favourite in a section shows only
    // under Favourites; the home order first, then names; an empty section of the scope shows.
    expect(shape(homeRows(base))).toEqual([
      '[home-favourites]',
      'beta',
      'zeta',
      'alpha',
      '[Work •]',
      'desk',
      '[home-rooms @]',
      'coffee',
      'attic',
      '[Later]',
    ]);
  });

  it('keep the selected and the call room of a closed category, as compact rows', () => {
    const closed = new Set(['home-rooms', 'home-favourites', 'home-space::x.work', 'home-space::x.later']);
    expect(shape(homeRows({ ...base, closed, selectedId: '!attic', callRoomId: '!zeta' }))).toEqual([
      '[home-favourites]',
      'zeta*',
      '[Work •]',
      '[home-rooms @]',
      'attic*',
      '[Later]',
    ]);
    expect(shape(homeRows({ ...base, allClosed: true }))).not.toContain('beta');
  });

  it('show a new order at once while it is held', () => {
    const overrides = new Map([['fav', ['!alpha', '!zeta', '!beta']]]);
    expect(shape(homeRows({ ...base, overrides })).slice(1, 4)).toEqual(['alpha', 'zeta', 'beta']);
  });
});

describe('direct chat rows', () => {
  it('list the newest first, equal times by partner name', () => {
    const rows = dmRows({
      rooms: [
        room('!a', { isDirect: true, lastActivity: 5, dmUserId: '@zed:hs' }),
        room('!b', { isDirect: true, lastActivity: 9, dmUserName: 'Mia' }),
        room('!c', { isDirect: true, lastActivity: 5, dmUserName: 'Ann' }),
        room('!d', { isDirect: true, isInvite: true, lastActivity: 99 }),
        room('!e', { lastActivity: 99 }),
      ],
    });
    expect(rows.map((row) => row.name)).toEqual(['Mia', 'Ann', 'zed']);
  });
});

describe('space rows', () => {
  it('show a room listed in a sub-space and its parent once, under the sub-space', () => {
    const link = (roomId: string, order?: string) => ({ roomId, via: ['hs'], suggested: false, order, timestamp: 0 });
    const rows = spaceRows({
      ...inputs({
        rooms: [room('!shared'), room('!top'), room('!deep', { unreadMentions: 2 }), room('!gone', { isInvite: true })],
      }),
      spaceId: '!root',
      graph: [
        { spaceId: '!root', children: [link('!top', 'b'), link('!shared', 'a'), link('!sub'), link('!gone')] },
        { spaceId: '!sub', children: [link('!shared'), link('!inner')] },
        { spaceId: '!inner', children: [link('!deep'), link('!root')] },
      ],
      spaces: new Map([
        ['!sub', { name: 'Sub' }],
        ['!inner', { name: 'Inner' }],
      ]),
    });
    expect(shape(rows)).toEqual(['[!root::!root]', 'top', '[Sub @]', 'shared', '[Inner @]', 'deep']);
  });
});
