/** The room header's call button: starts a voice call in the room or joins the one running
 * there, and says why when this window cannot hold calls. */
import { useTranslation } from 'react-i18next';

import { useRoomSummary } from '../hooks/core_queries';
import { useOwnUserId } from '../hooks/use_client';
import { IconButton } from '../kit/IconButton';
import { IconPhone } from '../kit/icons';
import { mediaCallsPossible, useCallManager, useCallState } from './call_context';

export function CallButton({ roomId }: { roomId: string }) {
  const { t } = useTranslation();
  const manager = useCallManager();
  const state = useCallState();
  const room = useRoomSummary(roomId);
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
  const othersInCall = (room?.callParticipants ?? []).some((user) => user !== ownUserId);
  const label = here ? 'voice.callActive' : othersInCall ? 'voice.joinCall' : 'voice.startCall';
  return (
    <IconButton
      label={t(label)}
      size="sm"
      active={here}
      disabled={here || !!room?.isVoice}
      data-testid="call-button"
      onClick={() => void manager.start(roomId, { voiceOnly: true, presentation: 'room' })}
    >
      <IconPhone size={18} aria-hidden="true" />
    </IconButton>
  );
}
