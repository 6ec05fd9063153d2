/** Desktop banners: the shell's native notifications first, then the page's service worker,
 * then the browser's Notification API. Each failure falls through to the next. */

export const NOTIFICATION_ICON = '/assets/images/logo.svg';

let registration: Promise<ServiceWorkerRegistration | null> | null = null;

/** Registers /sw.js once per page; later calls share the first answer (null without support or
 * when registration fails). */
export function registerServiceWorker(): Promise<ServiceWorkerRegistration | null> {
  registration ??= registerOnce();
  return registration;
}

async function registerOnce(): Promise<ServiceWorkerRegistration | null> {
  if (typeof navigator === 'undefined' || !('serviceWorker' in navigator)) return null;
  try {
    const container = navigator.serviceWorker;
    await container.register('/sw.js');
    const ready = await container.ready;
    await ready.update().catch(() => {});
    ready.waiting?.postMessage({ type: 'SKIP_WAITING' });
    ready.addEventListener('updatefound', () => {
      const installing = ready.installing;
      installing?.addEventListener('statechange', () => {
        if (installing.state === 'installed' && container.controller) installing.postMessage({ type: 'SKIP_WAITING' });
      });
    });
    return ready;
  } catch {
    console.warn('[useNotifications] service worker registration failed');
    return null;
  }
}

/** Asks for the browser's permission to show banners; "denied" where there is no such API. */
export async function requestNotificationPermission(): Promise<NotificationPermission> {
  if (typeof Notification === 'undefined') return 'denied';
  if (Notification.permission === 'granted' || Notification.permission === 'denied') return Notification.permission;
  try {
    return await Notification.requestPermission();
  } catch {
    return 'denied';
  }
}

export async function showBanner(title: string, body: string, route?: string, icon = NOTIFICATION_ICON): Promise<void> {
  const desktop = typeof window !== 'undefined' ? window.desktopAPI : undefined;
  if (desktop?.showNotification) {
    try {
      const shown = await desktop.showNotification({ title, body, icon, roomUrl: route ?? null });
      if (shown !== false) return;
    } catch {
      console.warn('[useNotifications] desktop showNotification failed, falling back');
    }
  }
  if (typeof Notification === 'undefined' || Notification.permission !== 'granted') return;
  const options: NotificationOptions = { body, icon, silent: true, ...(route ? { data: { url: route } } : {}) };
  const worker = await registerServiceWorker();
  if (worker) {
    try {
      await worker.showNotification(title, options);
      return;
    } catch {
      console.warn('[useNotifications] SW showNotification failed, falling back');
    }
  }
  try {
    const shown = new Notification(title, options);
    if (route) {
      shown.onclick = () => {
        window.focus();
        window.location.assign(route);
      };
    }
  } catch {
    // The last way: nothing more to try.
  }
}
