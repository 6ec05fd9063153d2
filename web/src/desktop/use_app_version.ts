import { useEffect, useState } from 'react';

import type { ShellTransport } from '../shell';

/** Shown until the shell has answered. */
export const BUILT_IN_VERSION = '26.12.1';

/** The application's version as the shell reports it. */
export function useAppVersion(shell: ShellTransport): string {
  const [version, setVersion] = useState(BUILT_IN_VERSION);
  useEffect(() => {
    let live = true;
    shell.invoke<string>('app_version').then(
      (answer) => {
        if (live && typeof answer === 'string' && answer !== '') setVersion(answer);
      },
      () => {},
    );
    return () => {
      live = false;
    };
  }, [shell]);
  return version;
}
