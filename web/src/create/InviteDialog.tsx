/** "Invite to …": one person at a time, found by name or typed as a user id. */
import { useState } from 'react';
import { useTranslation } from 'react-i18next';

import { errorText, useToast } from '../feedback';
import { useRoomSummary } from '../hooks/core_queries';
import { useClient } from '../hooks/use_client';
import { Button } from '../kit/Button';
import { Dialog } from '../kit/Dialog';
import { roomName } from '../state/room_records';
import { UserAutocomplete } from './UserAutocomplete';
import { isInviteBlocked, useRememberInvitee } from './use_remember_invitee';

export function InviteDialog({ roomId, onClose }: { roomId: string; onClose(): void }) {
  const { t } = useTranslation();
  const client = useClient();
  const toast = useToast();
  const remember = useRememberInvitee();
  const room = useRoomSummary(roomId);
  const name = room ? roomName(room) : roomId;
  const [value, setValue] = useState('');
  const [busy, setBusy] = useState(false);

  const invite = async (typed: string) => {
    const userId = typed.trim();
    if (userId === '' || busy) return;
    setBusy(true);
    try {
      await client.invite(roomId, userId);
      await remember(userId);
      toast.success(t('create.invite.done', { id: userId, name }));
      setValue('');
    } catch (failure) {
      toast.error(
        isInviteBlocked(failure)
          ? t('create.invite.blocked', { id: userId })
          : t('create.invite.failed', { error: errorText(failure) }),
      );
    } finally {
      setBusy(false);
    }
  };

  return (
    <Dialog
      open
      onClose={onClose}
      title={t('create.invite.title', { name })}
      size="md"
      footer={
        <>
          <Button variant="secondary" onClick={onClose}>
            {t('common.cancel')}
          </Button>
          <Button loading={busy} disabled={value.trim() === ''} onClick={() => void invite(value)}>
            {t('common.invite')}
          </Button>
        </>
      }
    >
      <UserAutocomplete
        label={t('create.invite.userId')}
        placeholder="@name:server"
        value={value}
        onChange={setValue}
        onPick={(entry) => setValue(entry.userId)}
        onSubmit={(typed) => void invite(typed)}
        autoFocus
      />
    </Dialog>
  );
}
