/** An open room: its header, the conversation with the composer under it, and the side panel.
 * An invite shows nothing here; the inbox answers it. */
import { useSetAtom } from 'jotai';
import { useMemo, useRef, useState } from 'react';
import { useParams } from 'react-router';

import { Composer, type ComposerHandle } from '../composer/Composer';
import { useRoomSummary } from '../hooks/core_queries';
import { useRoomDetails } from '../hooks/live_values';
import { RoomHeader } from '../room_header/RoomHeader';
import { sidePanelAtom } from '../room_panels/panel_state';
import { SidePanel } from '../room_panels/SidePanel';
import { UserProfilePopup } from '../room_panels/UserProfilePopup';
import { VoiceRoomStage } from '../room_panels/VoiceRoomStage';
import { TimelineView, type TimelineActions, type TimelineFocus } from '../timeline/TimelineView';
import '../room_panels/room_panels.css';

export function RoomPane() {
  const roomId = useParams().roomId ?? '';
  const room = useRoomSummary(roomId);
  // One watch of the room's details serves the header and the side panel.
  const details = useRoomDetails(roomId);
  const [focus, setFocus] = useState<TimelineFocus>({ kind: 'live' });
  const [replyTo, setReplyTo] = useState<string | null>(null);
  const composer = useRef<ComposerHandle>(null);
  const setPanel = useSetAtom(sidePanelAtom);
  const actions: TimelineActions = useMemo(
    () => ({
      onReply: (eventId) => {
        setReplyTo(eventId);
        composer.current?.focus();
      },
      onEdit: (eventId) => composer.current?.startEdit(eventId),
      onOpenThread: (rootEventId) => setPanel({ kind: 'threads', view: { type: 'thread', rootEventId } }),
    }),
    [setPanel],
  );
  if (room?.isInvite) return <section className="hv-room-pane" />;
  return (
    <section className="hv-room-pane" data-room-id={roomId}>
      <RoomHeader
        roomId={roomId}
        details={details}
        voice={!!room?.isVoice}
        onJump={(eventId) => setFocus({ kind: 'event', eventId })}
      />
      <div className="hv-room-pane-main">
        {room?.isVoice ? (
          <VoiceRoomStage roomId={roomId} />
        ) : (
          <div className="hv-room-pane-conversation">
            <div className="hv-room-pane-timeline">
              <TimelineView roomId={roomId} focus={focus} actions={actions} />
            </div>
            <Composer
              roomId={roomId}
              replyToEventId={replyTo}
              onClearReply={() => setReplyTo(null)}
              handle={composer}
            />
          </div>
        )}
        <SidePanel roomId={roomId} details={details} />
      </div>
      <UserProfilePopup />
    </section>
  );
}
