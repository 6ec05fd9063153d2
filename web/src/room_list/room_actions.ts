/** The actions of the room list and of other views on rooms: leaving, marking read,
 * favourites, sections and notification levels. Writes are fire-and-forget with a toast on
 * failure; the live state is the truth afterwards. */
import { useStore } from 'jotai';
import { useMemo } from 'react';
import { useTranslation } from 'react-i18next';
import { useNavigate } from 'react-router';

import { useClient } from '../hooks/use_client';
import { errorText, useConfirm, usePrompt, useToast } from '../feedback';
import { roomLink } from '../links/permalink';
import { usePreferences } from '../settings/preferences';
import { markRoomLeft, roomSectionsAtom, roomTagNamesAtom } from '../state/rooms';
import type { RoomSummary } from '../state/room_records';
import { sectionOf } from './list_rows';
import { layoutAtom } from './navigation';
import { chosenLevelsAtom, type NotificationLevel } from './notification_levels';

export interface RoomActions {
  leaveRoom(roomId: string, name: string): Promise<void>;
  leaveSpace(spaceId: string, name: string): Promise<void>;
  markRoomLeft(roomId: string): void;
  /** Marks the rooms read, one after another; failures are silent. */
  markRead(roomIds: readonly string[]): Promise<void>;
  setFavourite(roomId: string, favourite: boolean): Promise<void>;
  moveToSection(roomId: string, tag: string | null): Promise<void>;
  /** Asks for a name and makes a section in the scope; puts the room into it when given. */
  newSection(scope: string, roomId?: string): Promise<void>;
  setNotificationLevel(room: Pick<RoomSummary, 'id' | 'notificationMode'>, level: NotificationLevel): Promise<void>;
  copyLink(room: Pick<RoomSummary, 'id' | 'canonicalAlias'>): Promise<void>;
}

export function useRoomActions(): RoomActions {
  const client = useClient();
  const store = useStore();
  const { t } = useTranslation();
  const toast = useToast();
  const confirm = useConfirm();
  const prompt = usePrompt();
  const navigate = useNavigate();
  const [preferences] = usePreferences();
  const privateReceipts = !preferences.sendReadReceipts;

  return useMemo(() => {
    const sectionFailed = (failure: unknown) => toast.error(t('room.sections.failed', { error: errorText(failure) }));
    const leave = async (roomId: string, name: string, space: boolean) => {
      const confirmed = await confirm({
        title: t(space ? 'room.space.leave' : 'room.leaveRoom'),
        message: t(space ? 'room.space.leaveConfirm' : 'room.leaveRoomConfirm', { name }),
        confirmLabel: t(space ? 'room.space.leave' : 'room.leaveRoom'),
        danger: true,
      });
      if (!confirmed) return;
      try {
        await client.leave(roomId);
      } catch (failure) {
        toast.error(t('room.leaveFailed', { error: errorText(failure) }));
        return;
      }
      markRoomLeft(store, roomId);
      const layout = store.get(layoutAtom);
      if (layout.currentRoomId === roomId || (space && layout.currentSpaceId === roomId)) navigate('/');
    };
    return {
      leaveRoom: (roomId, name) => leave(roomId, name, false),
      leaveSpace: (spaceId, name) => leave(spaceId, name, true),
      markRoomLeft: (roomId) => markRoomLeft(store, roomId),
      markRead: async (roomIds) => {
        for (const roomId of roomIds) {
          await client.markRoomAsRead(roomId, privateReceipts).catch(() => {});
        }
      },
      setFavourite: async (roomId, favourite) => {
        try {
          if (favourite) {
            const tags = new Set(store.get(roomSectionsAtom).map((section) => section.tag));
            if (sectionOf(store.get(roomTagNamesAtom).get(roomId), tags) !== undefined) {
              await client.setRoomSection(roomId, null);
            }
          }
          await client.setFavourite(roomId, favourite);
        } catch (failure) {
          sectionFailed(failure);
        }
      },
      moveToSection: async (roomId, tag) => {
        try {
          await client.setRoomSection(roomId, tag);
        } catch (failure) {
          sectionFailed(failure);
        }
      },
      newSection: async (scope, roomId) => {
        const name = (await prompt({ title: t('room.sections.newTitle') }))?.trim();
        if (!name) return;
        try {
          const tag = await client.createRoomSection<string>(name, scope);
          if (roomId) await client.setRoomSection(roomId, tag);
        } catch (failure) {
          sectionFailed(failure);
        }
      },
      setNotificationLevel: async (room, level) => {
        const before = store.get(chosenLevelsAtom).get(room.id);
        const put = (value: NotificationLevel | undefined) =>
          store.set(chosenLevelsAtom, (map) => {
            const next = new Map(map);
            if (value === undefined) next.delete(room.id);
            else next.set(room.id, value);
            return next;
          });
        put(level);
        try {
          await client.setRoomNotificationMode(room.id, level === 'default' ? null : level);
        } catch (failure) {
          put(before);
          toast.error(t('room.notifications.failed', { error: errorText(failure) }));
        }
      },
      copyLink: async (room) => {
        try {
          await navigator.clipboard.writeText(roomLink(room));
          toast.success(t('room.linkCopied'));
        } catch {
          toast.error(t('common.copyFailed'));
        }
      },
    };
  }, [client, store, t, toast, confirm, prompt, navigate, privateReceipts]);
}
