import { describe, expect, it } from 'vitest';

import { buildItems, reuseRows, visibleEntries, type BuildContext } from './build_items';
import { foldCalls } from './call_folding';
import { entryKey } from './entry_types';
import { callMember, entry, image } from './test_entries';

const MINUTE = 60_000;
const noon = new Date(2026, 5, 10, 12, 0).getTime();

function context(fields: Partial<BuildContext> = {}): BuildContext {
  return {
    ownUserId: '@me:x',
    memberNames: new Map(),
    ignoredUsers: new Set(),
    pinned: new Set(),
    permissions: { canPin: true, canSend: true, canRedactOthers: false },
    deleting: new Set(),
    edits: new Map(),
    firstSeen: new Map(),
    dateLabel: (ts) => new Date(ts).toDateString(),
    now: noon + 60 * MINUTE,
    ...fields,
  };
}

const build = (list: ReturnType<typeof entry>[], ctx = context()) => buildItems(list, 0, list.length, ctx);

describe('grouping and date separators', () => {
  it('groups the same sender under five minutes, not at five or across midnight', () => {
    const late = new Date(2026, 5, 10, 23, 58).getTime();
    const rows = build([
      entry({ timestamp: noon }),
      entry({ timestamp: noon + 5 * MINUTE - 1_000 }),
      entry({ timestamp: noon + 10 * MINUTE - 1_000 }),
      entry({ timestamp: late }),
      entry({ timestamp: late + 4 * MINUTE }),
      entry({ timestamp: late + 5 * MINUTE, sender: '@carol:x' }),
    ]);
    expect(rows.map((row) => row.isGrouped)).toEqual([false, true, false, false, false, false]);
    expect(rows.map((row) => row.showDateSep)).toEqual([true, false, false, false, true, false]);
  });

  it('compares the first row of a window with the entry before it', () => {
    const list = [entry({ timestamp: noon }), entry({ timestamp: noon + MINUTE })];
    const [row] = buildItems(list, 1, 2, context());
    expect(row.isGrouped).toBe(true);
    expect(row.showDateSep).toBe(false);
  });

  it('never groups with or after a membership line', () => {
    const rows = build([
      entry({ timestamp: noon }),
      entry({ timestamp: noon + 1, content: { type: 'membership', userId: '@bob:x', displayName: null, change: 'Joined', reason: null } }),
      entry({ timestamp: noon + 2 }),
    ]);
    expect(rows.map((row) => row.isGrouped)).toEqual([false, false, false]);
    expect(rows[1].isSystemMessage).toBe(true);
  });

  it('starts the row under the "New messages" divider with its sender, a gallery included', () => {
    const list = [
      entry({ timestamp: noon }),
      entry({ timestamp: noon + MINUTE }),
      entry({ timestamp: noon + 2 * MINUTE }),
      image({ timestamp: noon + 3 * MINUTE }),
      image({ timestamp: noon + 4 * MINUTE }),
    ];
    expect(build(list).map((row) => row.isGrouped)).toEqual([false, true, true, true]);
    expect(build(list, context({ firstUnread: entryKey(list[1]) })).map((row) => row.isGrouped)).toEqual([false, false, true, true]);
    // The divider above the second image of a gallery: the gallery row starts afresh.
    expect(build(list, context({ firstUnread: entryKey(list[4]) })).map((row) => row.isGrouped)).toEqual([false, true, true, false]);
  });
});

describe('which entries show', () => {
  it('keeps shown kinds, the listed membership changes and call joins, and drops an ignored user', () => {
    const list = [
      entry({ content: { type: 'profileChange', userId: '@bob:x' } }),
      entry({ content: { type: 'membership', userId: '@bob:x', displayName: null, change: 'ProfileChanged', reason: null } }),
      entry({ content: { type: 'other' } }),
      callMember('@bob:x', noon, true, true),
      entry({ sender: '@troll:x' }),
      entry({ sender: '@troll:x', content: { type: 'membership', userId: '@troll:x', displayName: null, change: 'Left', reason: null } }),
      entry({ sender: '@me:x', isOwn: true }),
    ];
    const shown = visibleEntries(list, '@me:x', new Set(['@troll:x', '@me:x']));
    expect(shown.map((e) => e.content.type)).toEqual(['membership', 'text']);
  });

  it("leaves a thread's root out of the thread's rows, which the panel draws above them", () => {
    const root = entry({ eventId: '$root' });
    const reply = entry({ threadRoot: '$root' });
    const rows = build(visibleEntries([root, reply], '@me:x', new Set(), '$root'));
    expect(rows.map((row) => row.eventId)).toEqual([reply.eventId]);
    expect(visibleEntries([root, reply], '@me:x', new Set()).map((e) => e.eventId)).toEqual(['$root', reply.eventId]);
  });
});

describe('galleries', () => {
  it('shows a burst of five images as one row, and a sixth after six minutes as its own', () => {
    const list = [0, 1, 2, 3, 4].map((i) => image({ timestamp: noon + i * MINUTE }));
    list.push(image({ timestamp: noon + 10 * MINUTE }));
    const rows = build(list);
    expect(rows).toHaveLength(2);
    expect(rows[0].galleryEvents).toHaveLength(5);
    expect(rows[1].galleryEvents).toBeNull();
  });

  it('leaves SVG pictures, images in threads and other senders out of a gallery', () => {
    const rows = build([
      image({ timestamp: noon }),
      image({ timestamp: noon + 1 }, 'image/svg+xml'),
      image({ timestamp: noon + 2 }),
      image({ timestamp: noon + 3, sender: '@carol:x' }),
    ]);
    expect(rows.map((row) => row.galleryEvents?.length ?? 1)).toEqual([1, 1, 1, 1]);
  });
});

describe('row flags', () => {
  it('shows deletes and edits in flight, send states and permissions', () => {
    const mine = entry({ sender: '@me:x', isOwn: true, timestamp: noon });
    const failed = entry({ sender: '@me:x', isOwn: true, eventId: null, sendState: 'failed', sendError: 'no' });
    const rows = build([mine, failed, entry({ timestamp: noon })], context({
      deleting: new Set([entryKey(mine)]),
      edits: new Map([[entryKey(mine), 'new text']]),
    }));
    expect(rows[0]).toMatchObject({ isRedacted: true, isEdited: true, optimisticBody: 'new text', canEdit: true, canRedact: true, canPin: true });
    expect(rows[1]).toMatchObject({ isFailed: true, sendError: 'no', canPin: false, eventId: failed.itemKey });
    expect(rows[2]).toMatchObject({ canEdit: false, canRedact: false });
  });

  it('counts an undecryptable entry as decrypting for five seconds', () => {
    const utd = entry({ content: { type: 'unableToDecrypt', reason: 'unknown' } });
    const seen = new Map([[entryKey(utd), noon]]);
    expect(build([utd], context({ firstSeen: seen, now: noon + 4_999 }))[0]).toMatchObject({ isDecrypting: true, isUndecryptable: false });
    expect(build([utd], context({ firstSeen: seen, now: noon + 5_000 }))[0]).toMatchObject({ isDecrypting: false, isUndecryptable: true });
  });

  it('reuses unchanged rows and replaces changed ones', () => {
    const list = [entry({ timestamp: noon }), entry({ timestamp: noon + MINUTE })];
    const first = build(list);
    const again = reuseRows(first, build(list));
    expect(again[0]).toBe(first[0]);
    const changed = reuseRows(first, build([list[0], { ...list[1], reactions: [{ key: '👍', count: 1, mine: true, senders: [] }] }]));
    expect(changed[0]).toBe(first[0]);
    expect(changed[1]).not.toBe(first[1]);
    expect(changed[1].reactionVersion).toBe(1);
  });
});

describe('call pills', () => {
  const key = entryKey;
  const name = (e: ReturnType<typeof entry>) => e.sender;

  it('starts a new call after ten idle minutes and shows one pill per call', () => {
    const list = [
      callMember('@a:x', noon, true),
      callMember('@b:x', noon + MINUTE, true),
      callMember('@a:x', noon + 2 * MINUTE, false),
      callMember('@b:x', noon + 3 * MINUTE, false),
      callMember('@a:x', noon + 13 * MINUTE, true),
    ];
    const calls = [...foldCalls(list, key, name, noon + 14 * MINUTE).values()];
    expect(calls).toHaveLength(2);
    expect(calls[0]).toMatchObject({ startTs: noon, endTs: noon + 3 * MINUTE, isPartial: false });
    expect(calls[0].participants.map((p) => p.userId)).toEqual(['@a:x', '@b:x']);
    expect(calls[1].endTs).toBeNull();
    expect(build(list, context({ now: noon + 14 * MINUTE })).map((row) => !!row.callSession)).toEqual([true, true]);
  });

  it('ends a call without a leave once its last activity is ten minutes old, and marks a call that starts with a leave partial', () => {
    const open = foldCalls([callMember('@a:x', noon, true)], key, name, noon + 10 * MINUTE);
    expect([...open.values()][0].endTs).toBe(noon);
    const partial = foldCalls([callMember('@a:x', noon, false)], key, name, noon + MINUTE);
    expect([...partial.values()][0].isPartial).toBe(true);
  });
});
