/** What the profile popup does to another user in a room, each with its own failure toast. */
import { useQueryClient } from '@tanstack/react-query';
import { useSetAtom } from 'jotai';
import { useTranslation } from 'react-i18next';
import { useNavigate } from 'react-router';

import { errorText, useConfirm, usePrompt, useToast } from '../feedback';
import { queryKeys } from '../hooks/query_keys';
import { useClient } from '../hooks/use_client';
import type { InviteInfo } from '../state/room_records';
import { profilePopupAtom } from './profile_state';

interface RoomRef {
  id: string;
  isInvite?: boolean;
}

export function useProfileActions(userId: string, roomId: string | null, name: string) {
  const { t } = useTranslation();
  const client = useClient();
  const toast = useToast();
  const confirm = useConfirm();
  const prompt = usePrompt();
  const navigate = useNavigate();
  const queries = useQueryClient();
  const setRequest = useSetAtom(profilePopupAtom);
  const close = () => setRequest(null);

  type FailureKey =
    | 'room.members.kickFailed'
    | 'room.members.banFailed'
    | 'room.dm.startFailed'
    | 'room.settings.members.permissionsApplyFailed'
    | 'room.members.approveFailed'
    | 'room.members.rejectFailed'
    | 'profile.removeMessagesFailed'
    | 'profile.ignoreFailed';
  const attempt = async (failureKey: FailureKey, action: () => Promise<unknown>) => {
    try {
      await action();
      return true;
    } catch (error) {
      toast.error(t(failureKey, { error: errorText(error) }));
      return false;
    }
  };

  const moderate = async (kind: 'kick' | 'ban') => {
    if (!roomId) return;
    close();
    const reason = await prompt({
      title: t(kind === 'kick' ? 'room.members.kickConfirm' : 'room.members.banConfirm', { name }),
      message: t('room.members.reasonLabel'),
      defaultValue: '',
    });
    if (reason === null) return;
    const given = reason.trim() === '' ? null : reason;
    await attempt(kind === 'kick' ? 'room.members.kickFailed' : 'room.members.banFailed', () =>
      kind === 'kick' ? client.kick(roomId, userId, given) : client.ban(roomId, userId, given),
    );
  };

  return {
    close,
    message: async () => {
      const ok = await attempt('room.dm.startFailed', async () => {
        const dmRoomId = await client.startDm<string>(userId);
        void navigate(`/dm/${encodeURIComponent(dmRoomId)}`);
      });
      if (ok) close();
    },
    setRole: (level: number, label: string, previous: () => void) =>
      roomId &&
      attempt('room.settings.members.permissionsApplyFailed', () => client.setPowerLevel(roomId, userId, level)).then((ok) => {
        if (ok) toast.success(t('profile.setRole', { name, level: label }));
        else previous();
      }),
    knock: async (approve: boolean) => {
      if (!roomId) return;
      await attempt(approve ? 'room.members.approveFailed' : 'room.members.rejectFailed', () =>
        approve ? client.acceptKnock(roomId, userId) : client.rejectKnock(roomId, userId, null),
      );
      void queries.invalidateQueries({ queryKey: queryKeys.membersIn(roomId, 'knock') });
      close();
    },
    kick: () => moderate('kick'),
    ban: () => moderate('ban'),
    removeMessages: async () => {
      if (!roomId) return;
      close();
      let ids: string[] = [];
      try {
        ids = await client.recentUserMessages<string[]>(roomId, userId);
      } catch {
        ids = [];
      }
      if (ids.length === 0) {
        toast.info(t('profile.noMessagesToRemove'));
        return;
      }
      const ok = await confirm({
        title: t('profile.removeMessagesConfirmTitle', { name }),
        message: t('profile.removeMessagesConfirmBody', { count: ids.length, name }),
        confirmLabel: t('profile.removeMessagesConfirmButton', { count: ids.length }),
        danger: true,
      });
      if (ok) await attempt('profile.removeMessagesFailed', () => client.redactEvents(roomId, ids, null));
    },
    ignore: async (rooms: readonly RoomRef[]) => {
      close();
      const ok = await confirm({
        title: t('profile.ignoreUserConfirmTitle', { name }),
        message: t('profile.ignoreUserConfirmBody'),
        danger: true,
      });
      if (!ok) return;
      const ignored = await attempt('profile.ignoreFailed', () => client.ignoreUser(userId));
      if (!ignored) return;
      // Invites from the ignored user go too; one that cannot be declined stays.
      for (const room of rooms.filter((candidate) => candidate.isInvite)) {
        try {
          const info = await client.inviteInfo<InviteInfo>(room.id);
          if (info.inviterId === userId) await client.declineInvite(room.id);
        } catch {
          // Declining is best effort.
        }
      }
    },
    unignore: async () => {
      close();
      const ok = await confirm({ title: t('profile.unignoreUserConfirmTitle', { name }), message: t('profile.unignoreUserConfirmBody') });
      if (!ok) return;
      if (!(await attempt('profile.ignoreFailed', () => client.unignoreUser(userId)))) return;
      const reload = await confirm({
        title: t('profile.unignoreReloadTitle'),
        message: t('profile.unignoreReloadBody'),
        confirmLabel: t('profile.unignoreReloadConfirm'),
      });
      if (reload) window.location.reload();
    },
  };
}
