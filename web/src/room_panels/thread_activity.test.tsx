// @vitest-environment jsdom
import { act } from '@testing-library/react';
import { useState } from 'react';
import { describe, expect, it } from 'vitest';

import { renderWithClient } from '../room_list/test_harness';
import { room } from '../room_list/test_rooms';
import { rawRoomsAtom } from '../state/rooms';
import { entry } from '../timeline/test_entries';
import type { TimelineEntry } from '../timeline/entry_types';
import { usePublishThreadActivity } from './thread_activity';
import { useUnseenThreads } from './use_threads';

const control: { show?: (entries: TimelineEntry[]) => void } = {};

function Room({ initial }: { initial: TimelineEntry[] }) {
  const [entries, setEntries] = useState(initial);
  control.show = setEntries;
  usePublishThreadActivity('!r', entries);
  return <p>{useUnseenThreads('!r') ? 'unseen' : 'seen'}</p>;
}

const summary = (replies: number, latestEventId: string) => ({
  replies,
  latestSender: '@bob:x',
  latestSenderName: 'Bob',
  latestSummary: 'yes',
  latestEventId,
  latestTimestamp: 5,
  latestRedacted: false,
  latestUndecryptable: false,
});

describe('the thread list behind the header dot', () => {
  it('is fetched again when a thread changes, not on each message of the room', async () => {
    const root = entry({ eventId: '$root', thread: summary(1, '$r1') });
    let entries: TimelineEntry[] = [root];
    const t = await renderWithClient(<Room initial={entries} />, {
      rooms: [room('!r', { lastActivity: 1 })],
      overrides: { 'HalvorClient.threads': () => ({ threads: [], next: null }) },
    });
    await act(async () => {});
    const fetched = () => t.core.callsTo('HalvorClient.threads').length;
    const first = fetched();
    expect(first).toBeGreaterThan(0);

    for (let i = 0; i < 20; i++) {
      // Each message moves the room's last activity, as the room list reports it.
      entries = [...entries, entry({ content: { type: 'text', body: `message ${i}`, html: null } })];
      await act(async () => {
        t.store.set(rawRoomsAtom, [room('!r', { lastActivity: 2 + i })]);
        control.show!(entries);
      });
    }
    expect(fetched()).toBe(first);

    entries = entries.map((e) => (e === root ? { ...root, thread: summary(2, '$r2') } : e));
    await act(async () => control.show!(entries));
    expect(fetched()).toBe(first + 1);
  });
});
