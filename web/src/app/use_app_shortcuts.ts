/** The window's application shortcuts: the global search, the key-binding settings, the inbox
 * and the create-or-join-space dialog. */
import { useEffect } from 'react';

import { platformOf } from '../desktop/platform';

export interface ShortcutActions {
  openSearch(): void;
  toggleInbox(): void;
  openKeybindSettings?(): void;
  createOrJoinSpace?(): void;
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
      if ((event.ctrlKey || event.metaKey) && event.key === '/' && actions.openKeybindSettings) {
        event.preventDefault();
        actions.openKeybindSettings();
        return;
      }
      const command = apple ? event.metaKey && !event.ctrlKey : event.ctrlKey && !event.metaKey;
      if (!command || event.altKey || event.defaultPrevented) return;
      if (key === 'i' && !event.shiftKey && !isEditable(event.target)) {
        event.preventDefault();
        actions.toggleInbox();
      } else if (key === 'n' && event.shiftKey && actions.createOrJoinSpace) {
        event.preventDefault();
        actions.createOrJoinSpace();
      }
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [actions]);
}
