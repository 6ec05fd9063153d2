/** A voice room's main area: its name on a calm backdrop, joining its call and opening its chat. */
import { useAtom } from 'jotai';
import { useEffect } from 'react';
import { useTranslation } from 'react-i18next';

import { useCallActions, useCallState } from '../calls/call_context';
import { useRoomSummary } from '../hooks/core_queries';
import { useClient } from '../hooks/use_client';
import { Button } from '../kit/Button';
import { IconHeadphones } from '../kit/icons';
import { usePreferences } from '../settings/preferences';
import { roomName } from '../state/room_records';
import { READ_MARK_QUIET_MS } from '../timeline/read_marking';
import { sidePanelAtom } from './panel_state';

export function VoiceRoomStage({ roomId }: { roomId: string }) {
  const { t } = useTranslation();
  const client = useClient();
  const room = useRoomSummary(roomId);
  const [preferences] = usePreferences();
  const [panel, setPanel] = useAtom(sidePanelAtom);
  const lastActivity = room?.lastActivity ?? null;
  const calls = useCallActions();
  const callHere = useCallState().roomId === roomId;

  // Marked read once the room has been quiet for a moment, not once per arriving message.
  useEffect(() => {
    const privately = !preferences.sendReadReceipts;
    const timer = setTimeout(() => client.markRoomAsRead(roomId, privately).catch(() => undefined), READ_MARK_QUIET_MS);
    return () => clearTimeout(timer);
  }, [client, roomId, lastActivity, preferences.sendReadReceipts]);

  return (
    <div className="hv-voice-stage" data-testid="voice-stage">
      <IconHeadphones size={40} aria-hidden="true" />
      <h2 className="hv-voice-stage-name">{room ? roomName(room) : roomId}</h2>
      {callHere ? (
        <p className="hv-voice-stage-note">{t('voice.poppedOut')}</p>
      ) : (
        <div className="hv-voice-stage-actions">
          <Button
            disabled={!calls}
            title={calls ? undefined : t('timeline.commands.callUnavailable')}
            onClick={() => void calls?.joinVoice(roomId)}
          >
            {t('room.joinVoice')}
          </Button>
          <Button variant="secondary" onClick={() => setPanel({ kind: 'roomChat', roomId, under: panel })}>
            {t('room.openChat')}
          </Button>
        </div>
      )}
    </div>
  );
}
