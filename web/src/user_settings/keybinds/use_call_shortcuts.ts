/** The editable mute and deafen shortcuts, listened to anywhere in the window. */
import { useEffect, useRef } from 'react';

import { matchesKeybind, parseKeybind } from '../../app/keybind';
import { useKeybinds } from './keybind_store';

export interface CallShortcutActions {
  toggleMute(): void;
  toggleDeafen(): void;
}

export function useCallShortcuts(actions: CallShortcutActions): void {
  const [keybinds] = useKeybinds();
  const latest = useRef(actions);
  latest.current = actions;
  useEffect(() => {
    const mute = parseKeybind(keybinds.toggleMute);
    const deafen = parseKeybind(keybinds.toggleDeafen);
    const onKey = (event: KeyboardEvent) => {
      // A shortcut being recorded swallows its keys before they get here.
      if (event.repeat || event.defaultPrevented) return;
      if (matchesKeybind(event, mute)) {
        event.preventDefault();
        latest.current.toggleMute();
      } else if (matchesKeybind(event, deafen)) {
        event.preventDefault();
        latest.current.toggleDeafen();
      }
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [keybinds.toggleMute, keybinds.toggleDeafen]);
}
