/** The window's application shortcuts: the global search, the inbox and the keyboard help. */
import { useEffect } from 'react';

import { platformOf } from '../desktop/platform';

export interface ShortcutActions {
  openSearch(): void;
  toggleInbox(): void;
  /** The list of shortcuts (the keybinds page of the user settings). */
  showShortcuts(): void;
}

function isEditable(target: EventTarget | null): boolean {
  if (!(target instanceof HTMLElement)) return false;
  if (['INPUT', 'TEXTAREA', 'SELECT'].includes(target.tagName)) return true;
  return target.getAttribute('contenteditable') === 'true';
}

export function useAppShortcuts(actions: ShortcutActions): void {
  useEffect(() => {
    const apple = platformOf(navigator.userAgent) === 'darwin';
    const onKey = (event: KeyboardEvent) => {
      const key = event.key.toLowerCase();
      if ((event.ctrlKey || event.metaKey) && key === 'k') {
        event.preventDefault();
        actions.openSearch();
        return;
      }
      const command = apple ? event.metaKey && !event.ctrlKey : event.ctrlKey && !event.metaKey;
      if (!command || event.altKey || event.defaultPrevented) return;
      if (key === 'i' && !event.shiftKey && !isEditable(event.target)) {
        event.preventDefault();
        actions.toggleInbox();
      } else if (key === '/') {
        // Shift is allowed: on some layouts "/" itself needs it.
        event.preventDefault();
        actions.showShortcuts();
      }
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [actions]);
}
