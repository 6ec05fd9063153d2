/** "New Direct Message": the existing chat with the person opens, or a new one is started. */
import { useTranslation } from 'react-i18next';
import { useNavigate } from 'react-router';

import { roomPath } from '../app/room_paths';
import { errorText, useToast } from '../feedback';
import { useClient } from '../hooks/use_client';
import { UserPickDialog } from './UserPickDialog';
import { isInviteBlocked, useRememberInvitee } from './use_remember_invitee';

export function StartDmDialog({ onClose }: { onClose(): void }) {
  const { t } = useTranslation();
  const client = useClient();
  const toast = useToast();
  const navigate = useNavigate();
  const remember = useRememberInvitee();

  const start = async (userId: string) => {
    let roomId: string;
    try {
      roomId = await client.startDm<string>(userId);
    } catch (failure) {
      toast.error(
        isInviteBlocked(failure)
          ? t('invite.inviteBlocked', { id: userId })
          : t('room.dm.startFailed', { error: errorText(failure) }),
      );
      return false;
    }
    await remember(userId);
    onClose();
    navigate(roomPath({ id: roomId, isSpace: false, isDirect: true }), {
      state: { sidebarView: 'dms', currentSpaceId: null },
    });
    return true;
  };

  return (
    <UserPickDialog title={t('room.dm.newDm')} actionLabel={t('room.dm.startChat')} act={start} actOnPick onClose={onClose} />
  );
}
