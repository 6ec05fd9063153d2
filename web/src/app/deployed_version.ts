import { useEffect, useState } from 'react';

import packageJson from '../../package.json';

/** The version this page was built as; the build writes the same into /version.txt. */
export const PAGE_VERSION: string = packageJson.version;

/** How often the page asks whether a newer page is deployed. */
export const VERSION_CHECK_MS = 600_000;

/** The deployed version from the answer to "/version.txt", or null when the answer is not one:
 * empty, an HTML page (a server answering every address with the page), or text with spaces. */
export function deployedVersionOf(answer: string): string | null {
  const version = answer.trim();
  if (version === '' || version.startsWith('<') || /\s/.test(version)) return null;
  return version;
}

async function fetchDeployedVersion(): Promise<string | null> {
  try {
    const response = await fetch('/version.txt', { cache: 'no-store' });
    if (!response.ok) return null;
    return deployedVersionOf(await response.text());
  } catch {
    return null;
  }
}

/** Whether the server offers a page newer than this one: asked at start and every ten
 * minutes. */
export function useNewerPageDeployed(ownVersion = PAGE_VERSION): boolean {
  const [newer, setNewer] = useState(false);
  useEffect(() => {
    let live = true;
    const check = () =>
      void fetchDeployedVersion().then((version) => {
        if (live && version !== null && version !== ownVersion) setNewer(true);
      });
    check();
    const timer = setInterval(check, VERSION_CHECK_MS);
    return () => {
      live = false;
      clearInterval(timer);
    };
  }, [ownVersion]);
  return newer;
}
