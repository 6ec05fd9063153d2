/** The host of the creation dialogs: whichever the page-wide open state names, for what it was
 * opened for. Mounted once in the signed-in frame. */
import { useAtom } from 'jotai';
import { useEffect } from 'react';
import { useTranslation } from 'react-i18next';

import { ExploreModal } from '../directory/ExploreModal';
import { useToast } from '../feedback';
import { useCapabilities } from '../hooks/core_queries';
import { useRoomSummaryPart } from '../hooks/core_queries';
import type { RoomSummary } from '../state/room_records';
import { CreateRoomModal } from './CreateRoomModal';
import { CreateSpaceModal } from './CreateSpaceModal';
import { createDialogAtom } from './dialog_state';
import { InviteDialog } from './InviteDialog';
import { StartDmDialog } from './StartDmDialog';
import './create.css';

const isInviteOf = (room: RoomSummary | undefined) => !!room?.isInvite;

export function CreateDialogs() {
  const { t } = useTranslation();
  const toast = useToast();
  const [dialog, setDialog] = useAtom(createDialogAtom);
  const close = () => setDialog(null);
  const inviteToInvited = useRoomSummaryPart(dialog?.kind === 'invite' ? dialog.roomId : null, isInviteOf);
  // Asked once the frame is up, so the creation forms rarely wait for it.
  useCapabilities();

  // Inviting others needs the user in the room first.
  useEffect(() => {
    if (!inviteToInvited) return;
    toast.info(t('invite.joinRequired'));
    setDialog(null);
  }, [inviteToInvited, toast, t, setDialog]);

  if (!dialog || inviteToInvited) return null;
  switch (dialog.kind) {
    case 'createRoom':
      return <CreateRoomModal parentSpaceId={dialog.parentSpaceId} sectionTag={dialog.sectionTag} onClose={close} />;
    case 'createSpace':
      return (
        <CreateSpaceModal
          parentSpaceId={dialog.parentSpaceId}
          onClose={close}
          onDiscover={() => setDialog({ kind: 'explore' })}
        />
      );
    case 'invite':
      return <InviteDialog roomId={dialog.roomId} onClose={close} />;
    case 'startDm':
      return <StartDmDialog onClose={close} />;
    case 'explore':
      return <ExploreModal onClose={close} />;
  }
}
