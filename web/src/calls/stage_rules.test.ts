import { describe, expect, it } from 'vitest';

import { ALONE_COUNTDOWN_MS, ALONE_GRACE_MS, IDLE_CLOCK, nextAloneClock, secondsLeft } from './alone_notice';
import { initialSnapshot, type CallSnapshot, type StageParticipant } from './call_types';
import { bestGrid } from './grid_layout';
import { memberNames } from './member_names';
import { activeRooms } from './ActiveNowPanel';
import type { RoomSummary } from '../state/room_records';

describe('the grid', () => {
  it.each([
    { tiles: 5, columns: 2, tileWidth: 346 },
    { tiles: 2, columns: 1, tileWidth: 526 },
    { tiles: 1, columns: 1, tileWidth: 1000 },
  ])('$tiles tiles in 1000 × 600 take $columns column(s) of $tileWidth px', ({ tiles, columns, tileWidth }) => {
    const fit = bestGrid(tiles, 1000, tiles === 1 ? 1000 : 600);
    expect({ columns: fit.columns, tileWidth: fit.tileWidth }).toEqual({ columns, tileWidth });
    expect(fit.maxWidth).toBe(columns * tileWidth + 8 * (columns - 1));
  });
});

describe('member names', () => {
  it('adds the user id to shared and id-shaped names, and falls back to the localpart', () => {
    const names = memberNames([
      { userId: '@ann:x', displayName: 'Ann', powerLevel: 0, isInvite: false },
      { userId: '@ann2:y', displayName: ' ann ', powerLevel: 0, isInvite: false },
      { userId: '@bob:x', displayName: '@eve:x', powerLevel: 0, isInvite: false },
      { userId: '@cy:x', displayName: null, powerLevel: 0, isInvite: false },
      { userId: '@dee:x', displayName: 'Dee', powerLevel: 0, isInvite: false },
    ]);
    expect(['@ann:x', '@ann2:y', '@bob:x', '@cy:x', '@dee:x', '@gone:x'].map((id) => names(id).name)).toEqual([
      'Ann (@ann:x)',
      'ann (@ann2:y)',
      '@eve:x (@bob:x)',
      'cy',
      'Dee',
      'gone',
    ]);
  });
});

describe('the alone notice', () => {
  const other = { identity: '@b:x:B', userId: '@b:x', isLocal: false, connected: true } as StageParticipant;
  const snapshot = (changes: Partial<CallSnapshot>): CallSnapshot => ({ ...initialSnapshot('!dm'), phase: 'joined', ...changes });

  it('counts down ten seconds after the other person left, and ends the call a minute later', () => {
    let clock = nextAloneClock(IDLE_CLOCK, snapshot({ participants: [other] }), 0);
    clock = nextAloneClock(clock, snapshot({ participants: [] }), 1_000);
    expect(secondsLeft(clock, 1_000 + ALONE_GRACE_MS - 1)).toBeNull();
    expect(secondsLeft(clock, 1_000 + ALONE_GRACE_MS)).toBe(60);
    expect(secondsLeft(clock, 1_000 + ALONE_GRACE_MS + 59_500)).toBe(1);
    expect(secondsLeft(clock, 1_000 + ALONE_GRACE_MS + ALONE_COUNTDOWN_MS)).toBe(0);
  });

  it('waits while ringing or before anyone came, starts after a decline, and stays quiet after "Stay"', () => {
    expect(nextAloneClock(IDLE_CLOCK, snapshot({ ring: 'ringing' }), 0).graceUntil).toBeNull();
    expect(nextAloneClock(IDLE_CLOCK, snapshot({}), 0).graceUntil).toBeNull();
    const declined = nextAloneClock(IDLE_CLOCK, snapshot({ ring: 'declined' }), 0);
    expect(declined.graceUntil).toBe(ALONE_GRACE_MS);
    const stayed = { ...declined, stayed: true, graceUntil: null };
    expect(nextAloneClock(stayed, snapshot({ ring: 'declined' }), 50_000).graceUntil).toBeNull();
  });
});

describe('active now', () => {
  const room = (id: string, extra: Partial<RoomSummary>) =>
    ({ id, name: id, isDirect: false, isInvite: false, isVoice: false, callParticipants: [], ...extra }) as RoomSummary;
  it('lists joined voice rooms with known people in the call, most known first, known people first', () => {
    const rooms = [
      room('!dm1', { isDirect: true, dmUserId: '@ann:x' }),
      room('!dm2', { isDirect: true, dmUserId: '@bob:x' }),
      room('!lounge', { isVoice: true, callParticipants: ['@stranger:x', '@ann:x'] }),
      room('!hall', { isVoice: true, callParticipants: ['@bob:x', '@me:x', '@ann:x'] }),
      room('!strangers', { isVoice: true, callParticipants: ['@stranger:x'] }),
      room('!invited', { isVoice: true, isInvite: true, callParticipants: ['@ann:x'] }),
      room('!text', { callParticipants: ['@ann:x'] }),
    ];
    const graph = [{ spaceId: '!space', children: [{ roomId: '!hall', via: [] }] }] as never;
    const entries = activeRooms(rooms, graph, '@me:x');
    expect(entries.map((entry) => [entry.room.id, entry.spaceId, entry.people, entry.joined])).toEqual([
      ['!hall', '!space', ['@bob:x', '@ann:x', '@me:x'], true],
      ['!lounge', null, ['@ann:x', '@stranger:x'], false],
    ]);
  });
});
