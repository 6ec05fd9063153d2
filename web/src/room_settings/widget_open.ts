/** What opening a widget needs before its page loads: a web address on another origin than
 * the program's own, and the person's consent, remembered per account, room, widget and site. */
import { accountKey, readValue, writeValue } from '../settings/local_value';
import { THEMES, resolveTheme, THEME_KEY } from '../theme/themes';
import { webAddress } from './web_address';

/** Where each account keeps its consents: a JSON list of [room, widget, origin] entries. */
export const WIDGET_CONSENT_KEY = 'hv_widget_consent';

/** The origin a widget's page may load from, or null when it must not load: only web pages,
 * and never the program's own origin, whose scripts the sandbox would then let out. */
export function widgetOrigin(address: string, ownOrigin: string): string | null {
  const url = webAddress(address);
  return url && url.origin !== ownOrigin ? url.origin : null;
}

/** Whether the page's content policy lets a frame load from the origin: any https site, and
 * plain http only on this machine. */
export function mayFrame(origin: string): boolean {
  const url = new URL(origin);
  return url.protocol === 'https:' || url.hostname === '127.0.0.1' || url.hostname === 'localhost';
}

const consentEntry = (roomId: string, widgetId: string, origin: string) => JSON.stringify([roomId, widgetId, origin]);

function storedConsents(userId: string): string[] {
  const list = readValue<unknown>(accountKey(WIDGET_CONSENT_KEY, userId), []);
  return Array.isArray(list) ? list.filter((entry): entry is string => typeof entry === 'string') : [];
}

/** Whether the account's user agreed to open this widget from this site; a widget that moves
 * to another site asks again, and so does another account. */
export function hasWidgetConsent(userId: string, roomId: string, widgetId: string, origin: string): boolean {
  return storedConsents(userId).includes(consentEntry(roomId, widgetId, origin));
}

export function rememberWidgetConsent(userId: string, roomId: string, widgetId: string, origin: string): void {
  const entry = consentEntry(roomId, widgetId, origin);
  const list = storedConsents(userId);
  if (!list.includes(entry)) writeValue(accountKey(WIDGET_CONSENT_KEY, userId), [...list, entry]);
}

/** The theme a widget is told about: light for the light themes, dark otherwise. */
export function widgetTheme(): 'light' | 'dark' {
  return THEMES[resolveTheme(readValue<unknown>(THEME_KEY, null))].light ? 'light' : 'dark';
}

/** Drops messages that claim to come from a widget but come from another frame or site, before
 * the widget API sees them; answers the way to stop guarding. */
export function guardWidgetMessages(frame: HTMLIFrameElement, widgetId: string, origin: string): () => void {
  const guard = (event: MessageEvent) => {
    const data: unknown = event.data;
    if (!data || typeof data !== 'object' || (data as { widgetId?: unknown }).widgetId !== widgetId) return;
    if (event.source !== frame.contentWindow || event.origin !== origin) event.stopImmediatePropagation();
  };
  window.addEventListener('message', guard, true);
  return () => window.removeEventListener('message', guard, true);
}
