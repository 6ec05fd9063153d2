// @vitest-environment jsdom
import { act, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, expect, it, vi } from 'vitest';

import { Tooltip } from './Tooltip';

// jsdom has no media queries: a pointer query whose answer the test changes, and counts of how
// often the page asks for it.
const listeners = new Set<() => void>();
const pointerQuery = {
  matches: false,
  addEventListener: (_type: string, listener: () => void) => listeners.add(listener),
  removeEventListener: (_type: string, listener: () => void) => listeners.delete(listener),
};
const matchMedia = vi.fn((_query: string) => pointerQuery);
window.matchMedia = matchMedia as unknown as typeof window.matchMedia;

afterEach(() => vi.useRealTimers());

function Buttons({ draw }: { draw: number }) {
  return (
    <div data-draw={draw}>
      {Array.from({ length: 12 }, (_, i) => (
        <Tooltip key={i} content={`Tip ${i}`} delay={100}>
          <button>b{i}</button>
        </Tooltip>
      ))}
    </div>
  );
}

it('asks the pointer query once for every tooltip and draw, and follows its change', () => {
  vi.useFakeTimers();
  const view = render(<Buttons draw={0} />);
  for (let draw = 1; draw <= 20; draw++) view.rerender(<Buttons draw={draw} />);
  expect(matchMedia).toHaveBeenCalledTimes(1);

  const hover = () => {
    fireEvent.pointerEnter(screen.getByText('b3'));
    act(() => vi.advanceTimersByTime(100));
    const shown = screen.queryByRole('tooltip')?.textContent ?? null;
    fireEvent.pointerLeave(screen.getByText('b3'));
    return shown;
  };
  expect(hover()).toBe('Tip 3');

  // The primary pointer became touch: no tooltips, without drawing from outside.
  act(() => {
    pointerQuery.matches = true;
    for (const listener of listeners) listener();
  });
  expect(hover()).toBeNull();

  act(() => {
    pointerQuery.matches = false;
    for (const listener of listeners) listener();
  });
  expect(hover()).toBe('Tip 3');
  expect(matchMedia).toHaveBeenCalledTimes(1);
});
