import { useCallback, useEffect, useState } from 'react';

import type { ShellTransport } from '../shell';

export interface WindowControls {
  maximized: boolean;
  minimize(): void;
  toggleMaximize(): void;
  close(): void;
}

/** The window buttons' actions and the maximised state, read at start and after every resize. */
export function useWindowControls(shell: ShellTransport): WindowControls {
  const [maximized, setMaximized] = useState(false);
  useEffect(() => {
    let live = true;
    const read = () => {
      shell.invoke<{ maximized?: boolean }>('window_state').then(
        (state) => {
          if (live) setMaximized(state?.maximized === true);
        },
        () => {},
      );
    };
    read();
    window.addEventListener('resize', read);
    return () => {
      live = false;
      window.removeEventListener('resize', read);
    };
  }, [shell]);
  const run = useCallback((command: string) => void shell.invoke(command).catch(() => {}), [shell]);
  return {
    maximized,
    minimize: () => run('window_minimize'),
    toggleMaximize: () => run('window_toggle_maximize'),
    close: () => run('window_close'),
  };
}
