import { describe, expect, it } from 'vitest';

import { dividerPosition, attributeReceipts } from './read_state';
import { entry } from './test_entries';
import { lastWindow, reanchorWindow, stepBack, stepForward, windowAround } from './timeline_window';

const keys = (from: number, to: number) => Array.from({ length: to - from }, (_, i) => `k${from + i}`);

describe('the window over the entries', () => {
  it('starts with the last 80 in a new epoch, and is empty for no entries', () => {
    expect(reanchorWindow({ start: 0, end: 0, epoch: 3 }, [], keys(0, 200), true)).toEqual({ start: 120, end: 200, epoch: 4 });
    expect(reanchorWindow({ start: 5, end: 9, epoch: 3 }, keys(0, 10), [], true)).toEqual({ start: 0, end: 0, epoch: 3 });
  });

  it('stays on its entries when older history arrives in front', () => {
    const before = keys(100, 200);
    const after = keys(20, 200);
    expect(reanchorWindow({ start: 20, end: 100, epoch: 1 }, before, after, false)).toEqual({ start: 100, end: 180, epoch: 1 });
  });

  it('follows a live end at constant size while at the bottom, and not when scrolled up', () => {
    const before = keys(0, 100);
    const after = keys(0, 103);
    expect(reanchorWindow({ start: 20, end: 100, epoch: 1 }, before, after, true)).toEqual({ start: 23, end: 103, epoch: 1 });
    expect(reanchorWindow({ start: 20, end: 100, epoch: 1 }, before, after, false)).toEqual({ start: 20, end: 100, epoch: 1 });
  });

  it('grows a window shorter than a step at the live end without moving its start', () => {
    // A young room: all 6 entries drawn from the first, then a first message is sent.
    expect(reanchorWindow({ start: 0, end: 6, epoch: 1 }, keys(0, 6), keys(0, 7), true)).toEqual({ start: 0, end: 7, epoch: 1 });
    // Up to a step; past it the start moves on.
    expect(reanchorWindow({ start: 0, end: 79, epoch: 1 }, keys(0, 79), keys(0, 82), true)).toEqual({ start: 2, end: 82, epoch: 1 });
  });

  it('clamps its old indices when its first or last entry vanished', () => {
    const before = keys(0, 100);
    const after = before.filter((key) => key !== 'k99');
    expect(reanchorWindow({ start: 20, end: 100, epoch: 1 }, before, after, false)).toEqual({ start: 20, end: 99, epoch: 1 });
  });

  it('steps back and forward by 80, trimming the far side, and centres on a jump', () => {
    expect(stepBack({ start: 100, end: 180, epoch: 1 }, 150)).toEqual({ start: 20, end: 150, epoch: 1 });
    expect(stepBack({ start: 30, end: 110, epoch: 1 }, 200)).toEqual({ start: 0, end: 110, epoch: 1 });
    expect(stepForward({ start: 0, end: 80, epoch: 1 }, 120, 40)).toEqual({ start: 40, end: 120, epoch: 1 });
    expect(windowAround(10, 500, 2)).toEqual({ start: 0, end: 91, epoch: 2 });
    expect(windowAround(300, 320, 2)).toEqual({ start: 220, end: 320, epoch: 2 });
    expect(lastWindow(30, 0)).toEqual({ start: 0, end: 30, epoch: 1 });
  });
});

describe('the unread divider and receipts', () => {
  it('places the divider after the marker at the first message someone else sent', () => {
    const read = entry();
    const own = entry({ sender: '@me:x', isOwn: true });
    const joined = entry({ content: { type: 'membership', userId: '@c:x', displayName: null, change: 'Joined', reason: null } });
    const unread = entry();
    const position = dividerPosition([read, { kind: 'readMarker', id: 'm' }, own, joined, unread], '@me:x');
    expect(position).toEqual({ readUpTo: read.eventId, firstUnread: unread.eventId });
    expect(dividerPosition([read], '@me:x')).toEqual({ readUpTo: null, firstUnread: null });
  });

  it('attributes a receipt to the latest message at or before it, newest first, without the own user or invitees', () => {
    const message = entry();
    const membership = entry({
      content: { type: 'membership', userId: '@c:x', displayName: null, change: 'Joined', reason: null },
      readBy: [
        { userId: '@c:x', timestamp: 5 },
        { userId: '@me:x', timestamp: 9 },
        { userId: '@d:x', timestamp: 7 },
        { userId: '@invited:x', timestamp: 8 },
      ],
    });
    const members = new Map([
      ['@c:x', { displayName: 'Carol' }],
      ['@d:x', { displayName: 'Dan' }],
      ['@invited:x', { isInvite: true }],
    ]);
    const first = attributeReceipts([message, membership], '@me:x', members);
    expect(first.get(message.eventId!)?.map((user) => user.displayName)).toEqual(['Dan', 'Carol']);
    const again = attributeReceipts([message, membership], '@me:x', members, first);
    expect(again.get(message.eventId!)).toBe(first.get(message.eventId!));
  });
});
