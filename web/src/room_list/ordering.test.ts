import { describe, expect, it } from 'vitest';

import { favouriteOrderOf, favouriteWrites } from './favourite_order';
import { isValidOrder, orderBetween, orderWrites, renumber } from './order_strings';
import { dropOutcome, moveInList, type ReorderRow } from './reorder';

describe('order strings', () => {
  it.each([
    ['a', 'c', 'b'],
    ['a', 'b', 'aO'],
    ['ab', 'ad', 'ac'],
    ['a~', 'b', 'a~O'],
    [null, 'b', 'A'],
    ['a', null, 'p'],
    [null, null, 'O'],
    ['~', null, '~O'],
  ])('between %j and %j is %j', (lower, upper, key) => {
    const found = orderBetween(lower, upper);
    expect(found).toBe(key);
    if (lower !== null) expect(found! > lower).toBe(true);
    if (upper !== null) expect(found! < upper).toBe(true);
  });

  it('finds nothing between equal keys, nor past fifty characters', () => {
    expect(orderBetween('m', 'm')).toBeNull();
    expect(orderBetween('~'.repeat(50), null)).toBeNull();
  });

  it.each([
    ['', false],
    ['a', true],
    [' ~', true],
    ['x'.repeat(50), true],
    ['x'.repeat(51), false],
    ['tab\there', false],
    ['é', false],
    [7, false],
    [null, false],
  ])('validity of %j is %s', (order, valid) => expect(isValidOrder(order)).toBe(valid));

  it('renumbers into ascending valid keys, and refuses a list too long for valid keys', () => {
    expect(() => renumber(1000)).toThrow('too many rooms to order');
    const keys = renumber(300);
    expect(keys.slice(0, 3)).toEqual(['O', 'g', 's']);
    keys.forEach((key, i) => {
      expect(isValidOrder(key)).toBe(true);
      if (i > 0) expect(key > keys[i - 1]).toBe(true);
    });
  });

  it('writes one key where the neighbours leave room, else renumbers only what changed', () => {
    const orders = new Map<string, string | null>([
      ['r1', 'a'],
      ['r2', 'c'],
      ['r3', 'e'],
    ]);
    expect(orderWrites(['r1', 'r3', 'r2'], 'r3', orders)).toEqual(new Map([['r3', 'b']]));
    // The last place has no upper neighbour; the first no lower one.
    expect(orderWrites(['r2', 'r3', 'r1'], 'r1', orders)).toEqual(new Map([['r1', 'r']]));
    expect(orderWrites(['r3', 'r1', 'r2'], 'r3', orders)).toEqual(new Map([['r3', '@']]));
    // A neighbour without a valid key renumbers the scope.
    const broken = new Map<string, string | null>([
      ['r1', 'O'],
      ['r2', 'bad\u0007'],
      ['r3', 's'],
    ]);
    expect(orderWrites(['r1', 'r3', 'r2'], 'r3', broken)).toEqual(
      new Map([
        ['r3', 'g'],
        ['r2', 's'],
      ]),
    );
  });
});

describe('favourite orders', () => {
  it('are read only when finite and between 0 and 1', () => {
    const tag = (order: unknown) => ({ tags: { 'm.favourite': { order } } });
    expect(favouriteOrderOf(tag(0.5))).toBe(0.5);
    expect(favouriteOrderOf(tag(1))).toBe(1);
    for (const bad of [Infinity, NaN, -0.1, 1.5, '0.2', null]) expect(favouriteOrderOf(tag(bad))).toBeUndefined();
    expect(favouriteOrderOf(undefined)).toBeUndefined();
  });

  it('spread evenly after a drag, writing only the rooms that change', () => {
    const current = new Map([
      ['a', 0.25],
      ['b', 0.5],
      ['c', 0.75],
    ]);
    // The first of three dragged to the end.
    expect(favouriteWrites(['b', 'c', 'a'], current)).toEqual(
      new Map([
        ['b', 0.25],
        ['c', 0.5],
        ['a', 0.75],
      ]),
    );
    expect(favouriteWrites(['a', 'b', 'c'], current)).toEqual(new Map());
    expect(favouriteWrites(['a', 'b', 'c'], new Map([['b', 0.5]]))).toEqual(
      new Map([
        ['a', 0.25],
        ['c', 0.75],
      ]),
    );
  });
});

describe('drops', () => {
  const rows: ReorderRow[] = [
    { id: 'hdr:home-favourites', kind: 'header', group: 'fav' },
    { id: '!f1', kind: 'room', group: 'fav', section: 'fav' },
    { id: '!f2', kind: 'room', group: 'fav', section: 'fav' },
    { id: 'sec:s1', kind: 'header', group: 'section:s1', anchor: 's1' },
    { id: '!s1a', kind: 'room', group: 'section:s1', section: 'home' },
    { id: 'hdr:home-rooms', kind: 'header', group: 'rooms', anchor: 'chats' },
    { id: '!r1', kind: 'room', group: 'rooms', section: 'home' },
    { id: '!r2', kind: 'room', group: 'rooms', section: 'home' },
    { id: 'sec:s2', kind: 'header', group: 'section:s2', anchor: 's2' },
  ];

  it.each([
    ['a room over a room of its scope reorders it', '!f1', '!f2', { type: 'reorder', scope: 'fav', moved: '!f1', target: '!f2' }],
    ['a room over the favourites header moves it there', '!r1', 'hdr:home-favourites', { type: 'move', roomId: '!r1', group: 'fav' }],
    ['a room over a sectioned room moves it into the section', '!r2', '!s1a', { type: 'move', roomId: '!r2', group: 'section:s1' }],
    ['a favourite over a plain room moves it to the rooms', '!f2', '!r1', { type: 'move', roomId: '!f2', group: 'rooms' }],
    ['a section header over a row of the rooms block moves the block down', 'sec:s1', '!r2', { type: 'anchors', order: ['chats', 's1', 's2'] }],
    ['the rooms header over the last section moves it down', 'hdr:home-rooms', 'sec:s2', { type: 'anchors', order: ['s1', 's2', 'chats'] }],
    ['a header over its own block does nothing', 'sec:s1', '!s1a', null],
    ['the favourites header cannot move', 'hdr:home-favourites', '!r1', null],
    ['a drop on itself does nothing', '!r1', '!r1', null],
    ['a drop on nothing does nothing', '!r1', null, null],
  ])('%s', (_, active, over, outcome) => expect(dropOutcome(rows, active, over)).toEqual(outcome));

  it('moves within a list to the target place in either direction', () => {
    expect(moveInList(['a', 'b', 'c', 'd'], 'a', 'c')).toEqual(['b', 'c', 'a', 'd']);
    expect(moveInList(['a', 'b', 'c', 'd'], 'd', 'b')).toEqual(['a', 'd', 'b', 'c']);
  });
});
