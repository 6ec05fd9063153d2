/** A printable key typed while nothing else holds the keyboard goes into the main composer. */
import { useEffect, useRef } from 'react';

const TAKES_KEYS =
  'input, textarea, select, [contenteditable="true"], [role="dialog"], [role="menu"], [role="listbox"]';

function somethingElseHasKeys(): boolean {
  const focused = document.activeElement;
  if (focused && focused !== document.body && focused.closest(TAKES_KEYS)) return true;
  return !!document.querySelector('[role="dialog"], [role="menu"], [aria-modal="true"]');
}

export function useFocusOnPrintableKey(enabled: boolean, insert: (text: string) => void) {
  const latest = useRef(insert);
  latest.current = insert;
  useEffect(() => {
    if (!enabled) return;
    const onKey = (event: KeyboardEvent) => {
      if (event.defaultPrevented || event.ctrlKey || event.metaKey || event.altKey || event.isComposing) return;
      if (event.key.length !== 1 || event.key === ' ' || somethingElseHasKeys()) return;
      event.preventDefault();
      latest.current(event.key);
    };
    document.addEventListener('keydown', onKey);
    return () => document.removeEventListener('keydown', onKey);
  }, [enabled]);
}
