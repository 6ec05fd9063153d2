// @vitest-environment jsdom
import { act, renderHook } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';

import { useTimelineScroll } from './use_timeline_scroll';

const VIEW = 400;
const CONTENT = 2_000;

/** A scroller with the geometry the test sets; jsdom lays nothing out. */
function fakeScroller(clientHeight = VIEW) {
  const element = document.createElement('div');
  let top = CONTENT - clientHeight;
  let height = clientHeight;
  Object.defineProperties(element, {
    scrollHeight: { get: () => CONTENT },
    clientHeight: { get: () => height },
    scrollTop: { get: () => top, set: (value: number) => (top = Math.max(0, Math.min(value, CONTENT - height))) },
  });
  return { element, resize: (next: number) => (height = next) };
}

function follow() {
  vi.stubGlobal('requestAnimationFrame', () => 0);
  vi.stubGlobal('cancelAnimationFrame', () => {});
  const onAtBottom = vi.fn();
  const hook = renderHook(() =>
    useTimelineScroll({
      rows: [],
      range: { start: 0, end: 10, epoch: 1 },
      eventsLength: 10,
      atBottom: { current: true },
      live: true,
      onBack: () => false,
      onForward: () => false,
      onAtBottom,
      indexOf: () => -1,
      paginating: false,
    }),
  );
  const scroller = fakeScroller();
  hook.result.current.scrollerRef.current = scroller.element;
  act(() => hook.result.current.onScroll());
  return { hook, scroller, onAtBottom };
}

describe('following new messages', () => {
  it('stays at the bottom when the view changes height under it, and lets go when scrolled up', () => {
    const { hook, scroller } = follow();
    expect(hook.result.current.atBottomState).toBe(true);

    // The composer grows again (a refused command comes back into it): the view is 120 px
    // shorter, the offset unchanged, and the engine reports a scroll.
    scroller.resize(VIEW - 120);
    act(() => hook.result.current.onScroll());
    expect(hook.result.current.atBottomState).toBe(true);
    expect(scroller.element.scrollTop).toBe(CONTENT - (VIEW - 120));

    // The person scrolls up: the view lets go of the bottom.
    scroller.element.scrollTop -= 300;
    act(() => hook.result.current.onScroll());
    expect(hook.result.current.atBottomState).toBe(false);

    // A later change of height does not bring it back; scrolling down to the end does.
    scroller.resize(VIEW);
    act(() => hook.result.current.onScroll());
    expect(hook.result.current.atBottomState).toBe(false);
    scroller.element.scrollTop = CONTENT;
    act(() => hook.result.current.onScroll());
    expect(hook.result.current.atBottomState).toBe(true);
  });
});
