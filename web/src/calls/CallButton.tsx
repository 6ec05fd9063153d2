/** The room header's call button: starts a voice call in the room or joins the one running
 * there, and says why when this window cannot hold calls. */
import { useTranslation } from 'react-i18next';

import { useRoomSummaryPart } from '../hooks/core_queries';
import { useOwnUserId } from '../hooks/use_client';
import { IconButton } from '../kit/IconButton';
import { IconPhone } from '../kit/icons';
import type { RoomSummary } from '../state/room_records';
import { mediaCallsPossible, useCallManager, useCallState } from './call_context';

/** Who is in the room's call, and whether it is a voice room: a message changes neither. */
const callPartOf = (room: RoomSummary | undefined) => ({
  participants: (room?.callParticipants ?? []).join('\n'),
  isVoice: !!room?.isVoice,
});

export function CallButton({ roomId }: { roomId: string }) {
  const { t } = useTranslation();
  const manager = useCallManager();
  const state = useCallState();
  const room = useRoomSummaryPart(roomId, callPartOf);
  const ownUserId = useOwnUserId();
  if (!mediaCallsPossible() || !manager) {
    return (
      <IconButton
        label={t('voice.startCall')}
        tooltip={t('timeline.commands.callUnavailable')}
        size="sm"
        disabled
        data-testid="call-button"
      >
        <IconPhone size={18} aria-hidden="true" />
      </IconButton>
    );
  }
  const here = state.roomId === roomId;
  const othersInCall = room.participants.split('\n').some((user) => user !== '' && user !== ownUserId);
  const label = here ? 'voice.callActive' : othersInCall ? 'voice.joinCall' : 'voice.startCall';
  return (
    <IconButton
      label={t(label)}
      size="sm"
      active={here}
      disabled={here || room.isVoice}
      data-testid="call-button"
      onClick={() => void manager.start(roomId, { voiceOnly: true, presentation: 'room' })}
    >
      <IconPhone size={18} aria-hidden="true" />
    </IconButton>
  );
}
