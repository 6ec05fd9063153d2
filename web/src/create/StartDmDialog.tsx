/** "New Direct Message": the existing chat with the person opens, or a new one is started. */
import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { useNavigate } from 'react-router';

import { roomPath } from '../app/room_paths';
import { errorText, useToast } from '../feedback';
import { useClient } from '../hooks/use_client';
import { Button } from '../kit/Button';
import { Dialog } from '../kit/Dialog';
import { UserAutocomplete } from './UserAutocomplete';
import { isInviteBlocked, useRememberInvitee } from './use_remember_invitee';

export function StartDmDialog({ onClose }: { onClose(): void }) {
  const { t } = useTranslation();
  const client = useClient();
  const toast = useToast();
  const navigate = useNavigate();
  const remember = useRememberInvitee();
  const [value, setValue] = useState('');
  const [busy, setBusy] = useState(false);

  const start = async (typed: string) => {
    const userId = typed.trim();
    if (userId === '' || busy) return;
    setBusy(true);
    try {
      const roomId = await client.startDm<string>(userId);
      await remember(userId);
      onClose();
      navigate(roomPath({ id: roomId, isSpace: false, isDirect: true }), {
        state: { sidebarView: 'dms', currentSpaceId: null },
      });
    } catch (failure) {
      toast.error(
        isInviteBlocked(failure)
          ? t('create.invite.blocked', { id: userId })
          : t('create.dm.failed', { error: errorText(failure) }),
      );
    } finally {
      setBusy(false);
    }
  };

  return (
    <Dialog
      open
      onClose={onClose}
      title={t('room.dm.newDm')}
      size="md"
      footer={
        <>
          <Button variant="secondary" onClick={onClose}>
            {t('common.cancel')}
          </Button>
          <Button loading={busy} disabled={value.trim() === ''} onClick={() => void start(value)}>
            {t('create.dm.start')}
          </Button>
        </>
      }
    >
      <UserAutocomplete
        label={t('create.invite.userId')}
        placeholder="@name:server"
        value={value}
        onChange={setValue}
        onPick={(entry) => void start(entry.userId)}
        onSubmit={(typed) => void start(typed)}
        autoFocus
      />
    </Dialog>
  );
}
