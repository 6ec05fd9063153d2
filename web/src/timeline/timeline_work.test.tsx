// @vitest-environment jsdom
// What a message arriving in a long room costs the conversation view: the rows it draws, not
// every loaded entry.
import { act, waitFor } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';

import { renderWithClient } from '../room_list/test_harness';
import type { TimelineEntry } from './entry_types';
import { entry } from './test_entries';
import { TimelineView } from './TimelineView';
import { WINDOW_STEP } from './timeline_window';

const ROOM = '!long:x';
const LOADED = 2_000;
const actions = { onReply() {}, onEdit() {}, onOpenThread() {} };

let restore = () => {};
afterEach(() => {
  restore();
  vi.restoreAllMocks();
});

describe('a message arriving in a long room', () => {
  it('formats each day of the drawn rows once, whatever the room holds', async () => {
    // jsdom lays nothing out: the view would take the top anchor as seen and step back.
    const rect = (top: number) => ({ top, bottom: top + 100, height: 100, left: 0, right: 100, width: 100, x: 0, y: top, toJSON() {} });
    vi.spyOn(Element.prototype, 'getBoundingClientRect').mockImplementation(function (this: Element) {
      return rect(this.getAttribute('data-paginator-anchor') === 'b' ? -100_000 : 0);
    });
    const t = await renderWithClient(<TimelineView roomId={ROOM} focus={{ kind: 'live' }} actions={actions} />, {
      overrides: {
        'HalvorClient.timelineOf': () => ({ $handle: 78, $class: 'RoomTimeline', props: {} }),
        'RoomTimeline.paginateBack': () => false,
      },
    });
    await waitFor(() => expect(t.core.callsTo('RoomTimeline.watch')).toHaveLength(1));
    // A month-old day, so each day label is a date format rather than "Today".
    const day = Date.now() - 30 * 86_400_000;
    const loaded: TimelineEntry[] = Array.from({ length: LOADED }, (_, i) => entry({ eventId: `$m${i}`, timestamp: day + i * 1_000 }));
    act(() => t.emit('RoomTimeline.watch', [{ op: 'reset', values: loaded }]));
    await waitFor(() => expect(document.querySelector(`[data-event-id="$m${LOADED - 1}"]`)).not.toBeNull(), { timeout: 15_000 });

    let formats = 0;
    const Format = Intl.DateTimeFormat;
    Intl.DateTimeFormat = new Proxy(Format, {
      construct(target, args: ConstructorParameters<typeof Format>) {
        formats++;
        return new target(...args);
      },
    });
    restore = () => (Intl.DateTimeFormat = Format);
    act(() => t.emit('RoomTimeline.watch', [{ op: 'pushBack', value: entry({ eventId: '$new', timestamp: day + LOADED * 1_000 }) }]));
    await waitFor(() => expect(document.querySelector('[data-event-id="$new"]')).not.toBeNull(), { timeout: 15_000 });
    // One day among the drawn rows: one format, however many rows show it.
    expect(formats).toBeLessThanOrEqual(2);
    expect(document.querySelectorAll('.hv-timeline-list > [data-event-id]').length).toBeLessThanOrEqual(WINDOW_STEP + 1);
  });
});
