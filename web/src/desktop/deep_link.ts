import type { ShellTransport } from '../shell';

/** A route the page may push: a path on its own origin. */
function isPageRoute(route: string): boolean {
  return route.startsWith('/') && !route.startsWith('//');
}

/** Takes the deep-link route the shell holds and shows it: pushed onto the history with a
 * pop-state event so the router follows. A route equal to the current address does nothing. */
export async function followDeepLink(shell: ShellTransport, win: Window = window): Promise<void> {
  let route: string | null;
  try {
    route = await shell.invoke<string | null>('take_deep_link');
  } catch {
    return;
  }
  if (typeof route !== 'string' || route === '' || !isPageRoute(route)) return;
  const { pathname, search, hash } = win.location;
  if (route === pathname + search + hash) return;
  win.history.pushState(null, '', route);
  win.dispatchEvent(new PopStateEvent('popstate'));
}
