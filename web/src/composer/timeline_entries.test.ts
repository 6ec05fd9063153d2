// @vitest-environment jsdom
import { act, renderHook } from '@testing-library/react';
import { describe, expect, it } from 'vitest';

import type { ListDiff, RoomTimeline } from '../rpc';
import { useTimelineEntryReader, type EventEntry, type TimelineEntry } from './timeline_entries';

const message = (eventId: string, body: string): EventEntry => ({
  kind: 'event',
  id: eventId,
  itemKey: eventId,
  eventId,
  sender: '@ada:s',
  timestamp: 1,
  isOwn: true,
  isEditable: true,
  content: { type: 'text', body },
});

describe('the composer reading its timeline', () => {
  it('reads every change without drawing again, except for a change of the entry it watches', () => {
    let emit: (diffs: ListDiff<TimelineEntry>[]) => void = () => {};
    const timeline = { watch: (listener: typeof emit) => ((emit = listener), { cancel() {} }) } as unknown as RoomTimeline;
    let draws = 0;
    const { result } = renderHook(() => {
      draws++;
      return useTimelineEntryReader(timeline, '$two');
    });
    const drawn = draws;
    act(() => emit([{ op: 'reset', values: [message('$one', 'one'), { kind: 'dateDivider', id: 'd' }] }]));
    act(() => emit([{ op: 'pushBack', value: message('$three', 'three') }]));
    expect(result.current().map((entry) => entry.eventId)).toEqual(['$one', '$three']);
    expect(draws).toBe(drawn);

    act(() => emit([{ op: 'insert', index: 1, value: message('$two', 'two') }]));
    expect(draws).toBe(drawn + 1);
    act(() => emit([{ op: 'set', index: 1, value: message('$two', 'two, edited') }]));
    expect(draws).toBe(drawn + 2);
    expect(result.current().find((entry) => entry.eventId === '$two')?.content.body).toBe('two, edited');
  });
});
