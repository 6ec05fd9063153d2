import { useEffect, useLayoutEffect, useRef, useState, type KeyboardEvent } from 'react';

import { moveHighlight } from './switch_targets';

/** The keyboard side of a finder's list: the field takes the focus, Up and Down move the
 * highlight (held at both ends) and keep it in view, Enter runs the highlighted row, and
 * Escape closes when the finder handles it itself. */
export function useFinderList(count: number, shown: unknown) {
  const [highlight, setHighlight] = useState(0);
  const input = useRef<HTMLInputElement>(null);
  const list = useRef<HTMLDivElement>(null);
  const current = Math.min(highlight, Math.max(0, count - 1));

  useEffect(() => input.current?.focus(), []);
  useLayoutEffect(() => {
    list.current?.querySelector('[data-highlighted="true"]')?.scrollIntoView?.({ block: 'nearest' });
  }, [current, shown]);

  const onKeyDown = (event: KeyboardEvent, run: (index: number) => void, close?: () => void) => {
    if (event.key === 'ArrowDown' || event.key === 'ArrowUp') {
      event.preventDefault();
      setHighlight(moveHighlight(current, event.key === 'ArrowDown' ? 1 : -1, count));
    } else if (event.key === 'Enter') {
      event.preventDefault();
      run(current);
    } else if (event.key === 'Escape' && close) {
      event.preventDefault();
      event.stopPropagation();
      close();
    }
  };
  return { current, setHighlight, input, list, onKeyDown };
}
