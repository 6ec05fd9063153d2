/** The main area of an open room: its header and its conversation. An invite shows nothing
 * here; the inbox answers it. */
import { lazy, Suspense } from 'react';
import { useParams } from 'react-router';

import { useRoomSummary } from '../hooks/core_queries';
import { Avatar } from '../kit/Avatar';
import { roomName } from '../state/room_records';
import type { TimelineActions } from '../timeline/TimelineView';

// The conversation and its sanitiser load with the first room opened, not with the page.
const TimelineView = lazy(() => import('../timeline/TimelineView').then((module) => ({ default: module.TimelineView })));
const LIVE = { kind: 'live' } as const;
// The composer and the thread panel take these over when they are mounted beside the view.
const NO_ACTIONS: TimelineActions = { onReply() {}, onEdit() {}, onOpenThread() {} };

export function RoomPane() {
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
      <Suspense fallback={<div className="hv-timeline" />}>
        <TimelineView key={roomId} roomId={roomId} focus={LIVE} actions={NO_ACTIONS} />
      </Suspense>
    </section>
  );
}
