// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';

import { IDLE_AFTER_MS, IdleTracker, trackWindowIdle } from './idle_tracker';
import { presenceToSend } from './own_presence';

afterEach(() => vi.useRealTimers());

describe('idle tracking', () => {
  it('turns idle five minutes after the last activity and back at the next one', () => {
    vi.useFakeTimers();
    const changes: boolean[] = [];
    const tracker = new IdleTracker((idle) => changes.push(idle));
    vi.advanceTimersByTime(IDLE_AFTER_MS - 1_000);
    tracker.activity(); // restarts the wait
    vi.advanceTimersByTime(IDLE_AFTER_MS - 1);
    expect(changes).toEqual([]);
    vi.advanceTimersByTime(1);
    expect(changes).toEqual([true]);
    tracker.activity();
    tracker.activity();
    expect(changes).toEqual([true, false]);
    vi.advanceTimersByTime(IDLE_AFTER_MS);
    expect(changes).toEqual([true, false, true]);
    tracker.dispose();
    vi.advanceTimersByTime(IDLE_AFTER_MS * 2);
    expect(changes).toHaveLength(3);
  });

  it.each([
    ['auto', false, 'online'],
    ['auto', true, 'unavailable'],
    ['offline', false, 'offline'],
    ['online', true, 'online'],
    ['unavailable', false, 'unavailable'],
  ] as const)('sends %s (idle %s) as %s', (choice, idle, sent) => {
    expect(presenceToSend(choice, idle)).toBe(sent);
  });
});

describe('activity in the window', () => {
  it('counts input anywhere, but not an inner element focused or scrolled by the page', () => {
    vi.useFakeTimers();
    const changes: boolean[] = [];
    const stop = trackWindowIdle((idle) => changes.push(idle), 1_000);
    const field = document.body.appendChild(document.createElement('input'));
    vi.advanceTimersByTime(1_000);
    field.focus();
    field.dispatchEvent(new Event('scroll'));
    expect(changes).toEqual([true]);
    field.dispatchEvent(new KeyboardEvent('keydown', { bubbles: true }));
    expect(changes).toEqual([true, false]);
    vi.advanceTimersByTime(1_000);
    window.dispatchEvent(new FocusEvent('focus'));
    expect(changes).toEqual([true, false, true, false]);
    stop();
    field.remove();
  });
});
