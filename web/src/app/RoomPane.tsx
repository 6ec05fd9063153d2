/** The main area of an open room until its conversation view is part of the page: a calm
 * state with the room's name. An invite shows nothing here; the inbox answers it. */
import { useTranslation } from 'react-i18next';
import { useParams } from 'react-router';

import { useRoomSummary } from '../hooks/core_queries';
import { Avatar } from '../kit/Avatar';
import { roomName } from '../state/room_records';

export function RoomPane() {
  const { t } = useTranslation();
  const roomId = useParams().roomId ?? '';
  const room = useRoomSummary(roomId);
  if (room?.isInvite) return <section className="hv-room-pane" />;
  const name = room ? roomName(room) : roomId;
  return (
    <section className="hv-room-pane" data-room-id={roomId}>
      <header className="hv-pane-header hv-room-pane-header">
        <span className="hv-room-pane-avatar">
          <Avatar name={name} mxcUrl={room?.isDirect ? (room.dmUserAvatar ?? room.avatarUrl) : room?.avatarUrl} size="fill" />
        </span>
        <h1 className="hv-pane-title hv-room-pane-title">{name}</h1>
        {room?.topic && <p className="hv-room-pane-topic">{room.topic}</p>}
      </header>
      <div className="hv-room-pane-body">
        <p className="hv-room-pane-note">{t('room.conversationLater')}</p>
      </div>
    </section>
  );
}
