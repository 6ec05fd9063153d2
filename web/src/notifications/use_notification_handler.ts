import { useAtomValue } from 'jotai';
import { selectAtom } from 'jotai/utils';
import { useEffect, useRef } from 'react';
import { useTranslation } from 'react-i18next';
import { useNavigate } from 'react-router';

import { layoutAtom } from '../room_list/navigation';
import type { HalvorClient } from '../rpc';
import { usePreferences } from '../settings/preferences';
import { roomsAtom, roomsLoadedAtom } from '../state/rooms';
import { registerServiceWorker, showBanner } from './banner';
import { inviterLabel, newInvites, planNotification, type CoreNotification } from './notification_plan';
import { playSound } from './sounds';

/** The ids of the rooms the user is invited to; the same list while messages arrive. */
const inviteIdsAtom = selectAtom(
  roomsAtom,
  (rooms) => rooms.filter((room) => room.isInvite).map((room) => room.id),
  (a, b) => a.length === b.length && a.every((id, i) => id === b[i]),
);

/** The address part of a URL the service worker hands over: path, query and fragment. */
function localAddress(url: string): string | null {
  try {
    const parsed = new URL(url, window.location.origin);
    return parsed.pathname + parsed.search + parsed.hash;
  } catch {
    return null;
  }
}

/** Tells the user of new messages and invites while a client is signed in: a sound for another
 * room, a banner too while the window is hidden (when banners are on); nothing for the room on
 * screen. Also opens the rooms of clicked banners. Mounted once by the client layout. */
export function useNotificationHandler(client: HalvorClient, userId: string): void {
  const { t } = useTranslation();
  const navigate = useNavigate();
  const [preferences, setPreferences] = usePreferences();
  const layout = useAtomValue(layoutAtom);
  const loaded = useAtomValue(roomsLoadedAtom);
  const inviteIds = useAtomValue(inviteIdsAtom);

  // What the handlers read, refreshed on every render.
  const current = useRef({ t, preferences, layout, loaded, userId, navigate });
  current.current = { t, preferences, layout, loaded, userId, navigate };

  useEffect(() => {
    const subscription = client.watchNotifications((item: CoreNotification) => {
      const { t, preferences, layout, loaded, userId } = current.current;
      if (!loaded) return;
      const plan = planNotification(item, {
        userId,
        visible: document.visibilityState === 'visible',
        currentRoomId: layout.currentRoomId,
        sounds: preferences.notificationSounds,
        banners: preferences.notificationBanners,
        texts: {
          inRoom: (name, room) => t('common.nameInRoom', { name, room }),
          spoiler: t('common.spoilerNotification'),
          newMessage: t('common.newMessage'),
        },
      });
      if (plan.banner) void showBanner(plan.banner.title, plan.banner.body, plan.banner.route);
      if (plan.sound) playSound('alert');
    });
    return () => subscription.cancel();
  }, [client]);

  // Invites: those present at the first load are only remembered.
  const invites = useRef<Set<string> | null>(null);
  useEffect(() => {
    if (!loaded) return;
    const now = new Set(inviteIds);
    const before = invites.current;
    invites.current = now;
    if (!before) return;
    for (const roomId of newInvites(before, now)) {
      client.inviteInfo<{ inviterId?: string; inviterName?: string }>(roomId).then(
        (info) => announceInvite(info),
        () => announceInvite(null),
      );
    }
    function announceInvite(info: { inviterId?: string; inviterName?: string } | null) {
      const { t, preferences } = current.current;
      const user = inviterLabel(info) ?? t('invite.unknownInviter');
      if (document.visibilityState !== 'visible' && preferences.notificationBanners)
        void showBanner(t('invite.newInvite'), t('invite.receivedInviteSimple', { user }));
      if (preferences.notificationSounds) playSound('alert');
    }
  }, [client, loaded, inviteIds]);

  // Clicked banners: the shell's, and the service worker's. Both listeners end with the signed-in
  // frame, so that another account's frame does not open a room twice.
  useEffect(() => {
    void registerServiceWorker();
    const open = (address: string | null) => {
      if (address && address.startsWith('/') && !address.startsWith('//')) current.current.navigate(address);
    };
    const desktop = window.desktopAPI;
    const stopShell = desktop?.onOpenRoom?.((roomUrl) => open(roomUrl));
    desktop?.getPendingRoom?.().then(open, () => {});
    const worker = typeof navigator !== 'undefined' ? navigator.serviceWorker : undefined;
    const onMessage = (event: MessageEvent) => {
      const data = event.data as { type?: unknown; url?: unknown } | null;
      if (data?.type === 'navigateTo' && typeof data.url === 'string') open(localAddress(data.url));
    };
    worker?.addEventListener('message', onMessage);
    return () => {
      stopShell?.();
      worker?.removeEventListener('message', onMessage);
    };
  }, []);

  // Banners stay on only while the browser allows them.
  useEffect(() => {
    if (typeof navigator === 'undefined' || !navigator.permissions?.query) return;
    let status: PermissionStatus | null = null;
    const check = () => {
      if (status && status.state !== 'granted' && current.current.preferences.notificationBanners)
        setPreferences({ notificationBanners: false });
    };
    navigator.permissions.query({ name: 'notifications' }).then(
      (answer) => {
        status = answer;
        answer.addEventListener('change', check);
      },
      () => {},
    );
    return () => status?.removeEventListener('change', check);
  }, [setPreferences]);
}
