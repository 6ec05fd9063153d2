/** The bar of the call the user is in or joining: its status, its room (a click returns to the
 * call), and the camera, screen-share and hang-up buttons. */
import { useTranslation } from 'react-i18next';
import { useNavigate } from 'react-router';

import { roomPath } from '../app/room_paths';
import { useCallManager, useCallSnapshot, useCallState } from '../calls/call_context';
import { useRoomSummaryPart } from '../hooks/core_queries';
import { IconButton } from '../kit/IconButton';
import {
  IconMicrophone,
  IconMicrophoneOff,
  IconPhoneOff,
  IconScreenShare,
  IconScreenShareOff,
  IconVideo,
  IconVideoOff,
} from '../kit/icons';
import { roomName, type RoomSummary } from '../state/room_records';

/** The call's room as the bar shows and opens it: a message changes none of it. */
const callRoomOf = (room: RoomSummary | undefined) =>
  room && { id: room.id, isSpace: room.isSpace, isDirect: room.isDirect, name: roomName(room) };

export function CallBar({ narrow = false }: { narrow?: boolean }) {
  const { t } = useTranslation();
  const manager = useCallManager();
  const state = useCallState();
  const snapshot = useCallSnapshot();
  const room = useRoomSummaryPart(state.roomId, callRoomOf);
  const navigate = useNavigate();
  if (!manager || !state.roomId) return null;
  const connected =
    state.phase === 'joined' && !!snapshot && !snapshot.reconnecting && !snapshot.awaitingMembership;
  const status = snapshot?.reconnecting
    ? t('voice.statusReconnecting')
    : connected
      ? t('voice.statusConnected')
      : t('voice.statusConnecting');
  const open = () => {
    if (room) navigate(roomPath(room));
    manager.setPresentation('room');
  };
  return (
    <div className="hv-call-strip" data-testid="call-bar" role="region" aria-label={t('voice.callActive')}>
      <button type="button" className="hv-call-strip-info" onClick={open}>
        <span className={connected ? 'hv-call-strip-status hv-call-strip-status-ok' : 'hv-call-strip-status'}>{status}</span>
        <span className="hv-call-strip-room">{room ? room.name : state.roomId}</span>
      </button>
      <span className="hv-call-strip-actions">
        {narrow && (
          <IconButton size="sm" label={t(state.isMuted ? 'voice.unmute' : 'voice.mute')} danger={state.isMuted} onClick={() => void manager.toggleMute()}>
            {state.isMuted ? <IconMicrophoneOff size={16} aria-hidden="true" /> : <IconMicrophone size={16} aria-hidden="true" />}
          </IconButton>
        )}
        <IconButton
          size="sm"
          label={t(state.isVideoMuted ? 'voice.cameraOn' : 'voice.cameraOff')}
          active={!state.isVideoMuted}
          onClick={() => void manager.toggleVideo()}
        >
          {state.isVideoMuted ? <IconVideoOff size={16} aria-hidden="true" /> : <IconVideo size={16} aria-hidden="true" />}
        </IconButton>
        <IconButton
          size="sm"
          label={t(state.isScreenSharing ? 'voice.stopShare' : 'voice.shareScreen')}
          active={state.isScreenSharing}
          onClick={() => void manager.toggleScreenshare()}
        >
          {state.isScreenSharing ? <IconScreenShareOff size={16} aria-hidden="true" /> : <IconScreenShare size={16} aria-hidden="true" />}
        </IconButton>
        <IconButton size="sm" label={t('voice.hangup')} className="hv-call-hangup" onClick={() => void manager.hangup()}>
          <IconPhoneOff size={16} aria-hidden="true" />
        </IconButton>
      </span>
    </div>
  );
}
