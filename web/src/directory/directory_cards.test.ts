import { describe, expect, it } from 'vitest';

import { cardTitle, filterRooms, joinAttempts, letterColour, memberCountText, type PublicRoom } from './directory_cards';

const room = (fields: Partial<PublicRoom>): PublicRoom => ({ id: '!r:x', memberCount: 0, isSpace: false, ...fields });

describe('directory cards', () => {
  it.each([
    [0, '0'],
    [999, '999'],
    [1000, '1.0k'],
    [1234, '1.2k'],
    [12_500, '12.5k'],
  ])('counts %i members as %j', (count, text) => {
    expect(memberCountText(count)).toBe(text);
  });

  it('names a card by name, else alias, else id, and colours its letter by the first character', () => {
    expect(cardTitle(room({ name: 'N', alias: '#a:x' }))).toBe('N');
    expect(cardTitle(room({ alias: '#a:x' }))).toBe('#a:x');
    expect(cardTitle(room({}))).toBe('!r:x');
    // "L" is 76: 76 × 137.508 = 10450.6, modulo 360 = 10.6, rounded 11.
    expect(letterColour('Lake')).toBe('hsl(11, 55%, 42%)');
  });

  it('keeps spaces on Featured and with the spaces filter, rooms with the rooms filter', () => {
    const rooms = [room({ id: '!a:x' }), room({ id: '!s:x', isSpace: true })];
    expect(filterRooms(rooms, 'all', false)).toHaveLength(2);
    expect(filterRooms(rooms, 'rooms', false).map((r) => r.id)).toEqual(['!a:x']);
    expect(filterRooms(rooms, 'spaces', false).map((r) => r.id)).toEqual(['!s:x']);
    expect(filterRooms(rooms, 'all', true).map((r) => r.id)).toEqual(['!s:x']);
  });

  it('joins by alias first, then by id, through their servers unless they are the own', () => {
    expect(joinAttempts(room({ id: '!r:far.org', alias: '#a:example.org' }), 'Example.org')).toEqual([
      { target: '#a:example.org', via: null },
      { target: '!r:far.org', via: ['far.org'] },
    ]);
    expect(joinAttempts(room({ id: '!r:x' }), 'x')).toEqual([{ target: '!r:x', via: null }]);
  });
});
