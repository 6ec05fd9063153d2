/** "Invite to …": one person at a time, found by name or typed as a user id. */
import { useTranslation } from 'react-i18next';

import { errorText, useToast } from '../feedback';
import { useRoomSummary } from '../hooks/core_queries';
import { useClient } from '../hooks/use_client';
import { roomName } from '../state/room_records';
import { UserPickDialog } from './UserPickDialog';
import { isInviteBlocked, useRememberInvitee } from './use_remember_invitee';

export function InviteDialog({ roomId, onClose }: { roomId: string; onClose(): void }) {
  const { t } = useTranslation();
  const client = useClient();
  const toast = useToast();
  const remember = useRememberInvitee();
  const room = useRoomSummary(roomId);
  const name = room ? roomName(room) : roomId;

  const invite = async (userId: string) => {
    try {
      await client.invite(roomId, userId);
    } catch (failure) {
      toast.error(
        isInviteBlocked(failure)
          ? t('invite.inviteBlocked', { id: userId })
          : t('invite.inviteFailed', { error: errorText(failure) }),
      );
      return false;
    }
    await remember(userId);
    toast.success(t('invite.invitedTo', { id: userId, name }));
    return true;
  };

  return (
    <UserPickDialog
      title={t('invite.inviteTo', { name })}
      actionLabel={t('common.invite')}
      act={invite}
      onClose={onClose}
    />
  );
}
