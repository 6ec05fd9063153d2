/** Gives the focus back to what held it when a dialog opened over another one, once it closes;
 * otherwise it would fall to the page and the dialog below would no longer hear Escape. */
import { useLayoutEffect } from 'react';

export function useReturnFocus(): void {
  // Read before the dialog's own focusing, which runs in a later (passive) effect.
  useLayoutEffect(() => {
    const opener = document.activeElement;
    return () => {
      if (opener instanceof HTMLElement && opener.isConnected) requestAnimationFrame(() => opener.focus());
    };
  }, []);
}
