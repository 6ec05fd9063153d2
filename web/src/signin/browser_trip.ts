/** The trip through the browser as the shell makes it: its loopback listener answers the
 * browser with a page in the program's language and colours, and the system browser opens the
 * sign-in page. Served by the dev host, the page is itself in a browser: the sign-in page opens
 * in a new tab of it. */
import type { BrowserTrip } from '../accounts';
import { openExternal } from '../desktop/external_link';
import { i18n } from '../i18n/i18n';
import type { ShellTransport } from '../shell';
import { DEVHOST_MARK } from '../shell/devhost_transport';

/** What the loopback listener shows the browser when it comes back. */
export interface ReturnPage {
  signedInTitle: string;
  signedInBody: string;
  failedTitle: string;
  failedBody: string;
  background: string;
  foreground: string;
}

const NO_COLOUR = new Set(['transparent', 'rgba(0, 0, 0, 0)']);

/** The page's colours: the body's background, else the root element's, else none. */
export function pageColours(doc: Document): { background: string; foreground: string } {
  const view = doc.defaultView;
  if (!view) return { background: '', foreground: '' };
  const body = view.getComputedStyle(doc.body);
  let background = body.backgroundColor;
  if (NO_COLOUR.has(background)) background = view.getComputedStyle(doc.documentElement).backgroundColor;
  return { background: NO_COLOUR.has(background) ? '' : background, foreground: body.color };
}

export function returnPage(doc: Document): ReturnPage {
  return {
    signedInTitle: i18n.t('auth.browserReturn.signedInTitle'),
    signedInBody: i18n.t('auth.browserReturn.signedInBody'),
    failedTitle: i18n.t('auth.browserReturn.failedTitle'),
    failedBody: i18n.t('auth.browserReturn.failedBody'),
    ...pageColours(doc),
  };
}

/** Opens the address in a new tab of the browser the page runs in. The tab gets no way back
 * to this page. */
function openInNewTab(win: Window, url: string): void {
  const tab = win.open('about:blank', '_blank');
  if (!tab) throw new Error('The browser blocked the sign-in tab. Allow pop-ups for this page and try again.');
  tab.opener = null;
  tab.location.href = url;
}

export function shellBrowserTrip(shell: ShellTransport, win: Window = window): BrowserTrip {
  const inBrowserTab = win.document.querySelector(DEVHOST_MARK) !== null;
  return {
    listen: () => shell.invoke<number>('loopback_listen', { page: returnPage(win.document) }),
    open: async (url) => {
      if (inBrowserTab) openInNewTab(win, url);
      else await openExternal(shell, url);
    },
    wait: (port) => shell.invoke<string>('loopback_wait', { port }),
    cancel: (port) => {
      shell.invoke('loopback_cancel', { port }).catch(() => {});
    },
  };
}
