import type { ShellTransport } from '../shell';
import { installDragRegions } from '../shell/drag_region';
import { listenToShell, makeDesktopApi } from './desktop_api';
import { DesktopPicker, type PickerChoice } from './desktop_picker';
import { followDeepLink } from './deep_link';
import { leavesThePage, openExternal } from './external_link';
import { platformClasses } from './platform';

const FULLSCREEN_CLASS = 'desktop-fullscreen';

const picker = new DesktopPicker();

/** Asks the user for a capture source through the picker (the screen share). */
export function openDesktopPicker(): Promise<PickerChoice | null> {
  return picker.open();
}

async function markFullscreen(shell: ShellTransport, root: HTMLElement): Promise<void> {
  try {
    const state = await shell.invoke<{ fullscreen?: boolean }>('window_state');
    root.classList.toggle(FULLSCREEN_CLASS, state?.fullscreen === true);
  } catch {
    // Without the shell the page is never full screen by our doing.
  }
}

/** The desktop integration, once at page start: `desktopAPI`, deep links, the platform
 * classes, window dragging, and external links sent to the system browser. Answers the
 * function that takes it down again. */
export function installDesktopBridge(shell: ShellTransport, win: Window = window): () => void {
  const doc = win.document;
  const root = doc.documentElement;
  const removers: (() => void)[] = [];

  win.desktopAPI = makeDesktopApi(shell, picker, win.navigator.userAgent);

  removers.push(listenToShell(shell, 'deep-link', () => void followDeepLink(shell, win)));
  void followDeepLink(shell, win);

  root.classList.add(...platformClasses(win.navigator.userAgent));
  void markFullscreen(shell, root);
  const onResize = () => void markFullscreen(shell, root);
  win.addEventListener('resize', onResize);
  removers.push(() => win.removeEventListener('resize', onResize));

  const originalOpen = win.open;
  win.open = function (url?: string | URL, ...rest: [string?, string?]) {
    const address = url === undefined ? '' : String(url);
    if (address && leavesThePage(address, win.location.href)) {
      openExternal(shell, address).catch((error) => console.error('[halvorsine-core] opening a link failed', error));
      return null;
    }
    return originalOpen.call(win, url, ...rest);
  } as typeof win.open;
  removers.push(() => {
    win.open = originalOpen;
  });

  const onClick = (event: MouseEvent) => {
    if (event.defaultPrevented) return;
    const anchor = (event.target as Element | null)?.closest?.('a[href]');
    if (!anchor || anchor.hasAttribute('download')) return;
    const href = anchor.getAttribute('href') ?? '';
    if (!leavesThePage(href, win.location.href)) return;
    event.preventDefault();
    openExternal(shell, new URL(href, win.location.href).href).catch((error) =>
      console.error('[halvorsine-core] opening a link failed', error),
    );
  };
  doc.addEventListener('click', onClick);
  removers.push(() => doc.removeEventListener('click', onClick));

  removers.push(installDragRegions(shell, doc));
  return () => {
    for (const remove of removers) remove();
    delete win.desktopAPI;
  };
}
