// The page's service worker: it only shows the page's banners and brings a window to the room
// of a clicked one.
self.addEventListener('install', () => self.skipWaiting());
self.addEventListener('activate', (event) => event.waitUntil(self.clients.claim()));
self.addEventListener('message', (event) => {
  if (event.data && event.data.type === 'SKIP_WAITING') self.skipWaiting();
});
self.addEventListener('notificationclick', (event) => {
  event.notification.close();
  const url = event.notification.data && event.notification.data.url;
  const target = typeof url === 'string' ? new URL(url, self.location.origin).href : null;
  event.waitUntil(
    self.clients.matchAll({ type: 'window', includeUncontrolled: true }).then((windows) => {
      if (windows.length > 0) {
        if (target) windows[0].postMessage({ type: 'navigateTo', url: target });
        return windows[0].focus();
      }
      return self.clients.openWindow(target || '/');
    }),
  );
});
