import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { readMarking, READ_MARK_QUIET_MS } from './read_marking';

describe('read marking', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it('sends one read position for a burst of arrivals, the latest, once things are quiet', () => {
    const sent: string[] = [];
    const marking = readMarking((eventId) => sent.push(eventId));
    for (let i = 1; i <= 100; i++) {
      marking.request(`$${i}`);
      vi.advanceTimersByTime(200); // five a second: never quiet in between
    }
    expect(sent).toEqual([]);
    vi.advanceTimersByTime(READ_MARK_QUIET_MS);
    expect(sent).toEqual(['$100']);
    // The same latest message asked for again sends nothing; a newer one does.
    marking.request('$100');
    vi.advanceTimersByTime(READ_MARK_QUIET_MS);
    marking.request('$101');
    vi.advanceTimersByTime(READ_MARK_QUIET_MS);
    expect(sent).toEqual(['$100', '$101']);
  });

  it('sends what is waiting when flushed, and nothing after a cancel', () => {
    const sent: string[] = [];
    const marking = readMarking((eventId) => sent.push(eventId));
    marking.request('$a');
    marking.flush();
    expect(sent).toEqual(['$a']);
    marking.request('$b');
    marking.cancel();
    vi.advanceTimersByTime(READ_MARK_QUIET_MS * 2);
    marking.flush();
    expect(sent).toEqual(['$a']);
  });
});
