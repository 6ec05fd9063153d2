import { describe, expect, it } from 'vitest';

import { ADDRESS_PATTERN, withAdded, withMain, withRemoved } from './addresses';
import { groupOf, matchingMembers } from './MembersTab';
import { applyChanges, groupsFor, levelChoices, roleLabel, rowValue, type PowerRow } from './power_matrix';

const t = ((key: string) => key.split('.').pop()) as never;

function row(key: string): PowerRow {
  for (const group of groupsFor(false)) for (const found of group.rows) if (found.key === key) return found;
  throw new Error(key);
}

describe('power matrix', () => {
  it('labels levels as roles', () => {
    const cases: [number, string][] = [
      [Infinity, 'founder'],
      [100, 'admin'],
      [75, 'moderator 75'],
      [50, 'moderator'],
      [10, 'member 10'],
      [0, 'member'],
      [-1, 'muted -1'],
      [150, 'level 150'],
    ];
    for (const [level, label] of cases) expect(roleLabel(level, t)).toBe(label);
  });

  it('reads rows from their place with the defaults of their kind', () => {
    const content = { events: { 'm.room.name': '75' }, state_default: 40, events_default: 5, notifications: { room: 20 } };
    expect(rowValue(content, row('m.room.name'))).toBe(75);
    expect(rowValue(content, row('m.room.topic'))).toBe(40);
    expect(rowValue(content, row('m.room.message'))).toBe(5);
    expect(rowValue(content, row('room'))).toBe(20);
    expect(rowValue({}, row('room'))).toBe(50);
    expect(rowValue({}, row('kick'))).toBe(50);
    expect(rowValue({}, row('m.room.topic'))).toBe(50);
  });

  it('writes a change and drops a value that equals its default', () => {
    const content = { events: { 'm.room.message': 10 }, events_default: 0, ban: 50, users: { '@a:x': 100 } };
    const changes = new Map([
      ['m.room.message', 0],
      ['m.room.name', 100],
      ['kick', 50],
      ['ban', 60],
      ['room', 50],
    ]);
    const rows = groupsFor(false).flatMap((group) => group.rows);
    expect(applyChanges(content, rows, changes)).toEqual({
      events: { 'm.room.name': 100 },
      events_default: 0,
      ban: 60,
      users: { '@a:x': 100 },
    });
    expect(applyChanges({ events: { 'm.room.message': 10 } }, rows, new Map([['m.room.message', 0]]))).toEqual({});
  });

  it('offers the usual levels and those held, highest first', () => {
    expect(levelChoices({ users: { '@a:x': 100, '@b:x': 75, '@c:x': -5, '@d:x': 'x' } })).toEqual([100, 75, 50, 0]);
  });

  it('shows space rows only for spaces', () => {
    const keys = (space: boolean) => groupsFor(space).flatMap((group) => group.rows.map((r) => r.key));
    expect(keys(true)).toContain('m.space.child');
    expect(keys(true)).not.toContain('m.room.message');
    expect(keys(false)).not.toContain('m.space.child');
  });
});

describe('addresses', () => {
  it('checks the form of a new address', () => {
    expect(ADDRESS_PATTERN.test('#room:example.org')).toBe(true);
    expect(ADDRESS_PATTERN.test('#room:127.0.0.1:8448')).toBe(true);
    expect(ADDRESS_PATTERN.test('#room:example.org:port')).toBe(false);
    expect(ADDRESS_PATTERN.test('room:example.org')).toBe(false);
    expect(ADDRESS_PATTERN.test('#room')).toBe(false);
    expect(ADDRESS_PATTERN.test('#a b:example.org')).toBe(false);
  });

  it('adds, promotes and removes without repeats', () => {
    const start = { main: '#a:x', alternatives: ['#b:x'] };
    expect(withAdded(start, '#b:x')).toBe(start);
    expect(withAdded(start, '#c:x').alternatives).toEqual(['#b:x', '#c:x']);
    expect(withMain({ main: '#a:x', alternatives: ['#b:x', '#c:x'] }, '#c:x')).toEqual({ main: '#c:x', alternatives: ['#a:x', '#b:x'] });
    expect(withRemoved({ main: '#a:x', alternatives: ['#b:x'] }, '#a:x')).toEqual({ main: null, alternatives: ['#b:x'] });
  });
});

describe('members', () => {
  it('groups by level and finds by name or id, without invites', () => {
    expect([150, 100, 99, 50, 49, 0, -1].map(groupOf)).toEqual([
      'admins',
      'admins',
      'moderators',
      'moderators',
      'members',
      'members',
      'members',
    ]);
    const members = [
      { userId: '@zed:x', displayName: 'Zed', powerLevel: 0, isInvite: false },
      { userId: '@ann:x', displayName: null, powerLevel: 100, isInvite: false },
      { userId: '@bob:x', displayName: 'Bob', powerLevel: 0, isInvite: true },
    ];
    expect(matchingMembers(members, '').map((m) => m.userId)).toEqual(['@ann:x', '@zed:x']);
    expect(matchingMembers(members, 'ZE').map((m) => m.userId)).toEqual(['@zed:x']);
    expect(matchingMembers(members, 'ann:').map((m) => m.userId)).toEqual(['@ann:x']);
  });
});
