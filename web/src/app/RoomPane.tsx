/** An open room: its header, the conversation with the composer under it, and the side panel.
 * An invite shows nothing here; the inbox answers it. */
import { useAtomValue, useSetAtom } from 'jotai';
import { useCallback, useMemo, useRef, useState } from 'react';
import { useParams } from 'react-router';

import { Composer, type ComposerHandle } from '../composer/Composer';
import { useRoomSummaryPart } from '../hooks/core_queries';
import { useRoomDetails } from '../hooks/live_values';
import { RoomHeader } from '../room_header/RoomHeader';
import { sidePanelAtom } from '../room_panels/panel_state';
import { anchorRectOf, profilePopupAtom } from '../room_panels/profile_state';
import { SidePanel } from '../room_panels/SidePanel';
import { VoiceRoomStage } from '../room_panels/VoiceRoomStage';
import { roomSearchFieldAtom } from '../search/room_search_state';
import { useElementWidth } from '../kit/use_element_width';
import { useClient } from '../hooks/use_client';
import { openLiveTimelineAhead } from '../timeline/open_timeline';
import { Timeline } from '../timeline/Timeline';
import type { TimelineActions, TimelineFocus } from '../timeline/TimelineView';
import '../room_panels/room_panels.css';
import type { RoomSummary } from '../state/room_records';

const LIVE: TimelineFocus = { kind: 'live' };

/** What the pane itself needs of the room: a message arriving changes none of it. */
const paneKindOf = (room: RoomSummary | undefined) => ({
  known: !!room,
  isInvite: !!room?.isInvite,
  isVoice: !!room?.isVoice,
});

export function RoomPane() {
  const roomId = useParams().roomId ?? '';
  const room = useRoomSummaryPart(roomId, paneKindOf);
  const client = useClient();
  // The conversation's timeline is asked for as the room starts to draw, once per room shown:
  // the core builds it while the page draws the header, the composer and the panel.
  const askedAhead = useRef<string | null>(null);
  if (askedAhead.current !== roomId && room.known && !room.isInvite && !room.isVoice) {
    askedAhead.current = roomId;
    openLiveTimelineAhead(client, roomId);
  }
  // One watch of the room's details serves the header and the side panel.
  const details = useRoomDetails(roomId);
  // A jump or a reply belongs to the room it was made in: another room opens live, with no reply.
  const [jump, setJump] = useState<{ roomId: string; focus: TimelineFocus } | null>(null);
  const [reply, setReply] = useState<{ roomId: string; eventId: string } | null>(null);
  const focus: TimelineFocus = jump?.roomId === roomId ? jump.focus : LIVE;
  const replyTo = reply?.roomId === roomId ? reply.eventId : null;
  const composer = useRef<ComposerHandle>(null);
  const [area, areaWidth] = useElementWidth<HTMLDivElement>();
  const setPanel = useSetAtom(sidePanelAtom);
  const openProfile = useSetAtom(profilePopupAtom);
  const searchField = useAtomValue(roomSearchFieldAtom);
  const searchQuery = searchField?.roomId === roomId ? searchField.query : '';
  const actions: TimelineActions = useMemo(
    () => ({
      onReply: (eventId) => {
        setReply({ roomId, eventId });
        composer.current?.focus();
      },
      onEdit: (eventId) => composer.current?.startEdit(eventId),
      onOpenThread: (rootEventId) => setPanel({ kind: 'threads', view: { type: 'thread', rootEventId } }),
      onOpenProfile: (userId, anchor) => {
        if (anchor) openProfile({ userId, roomId, anchorRect: anchorRectOf(anchor) });
      },
      onMention: (userId, displayName) => composer.current?.insertMention(userId, displayName),
      onDropFiles: (files) => composer.current?.addFiles(files),
    }),
    [setPanel, openProfile, roomId],
  );
  const jumpTo = useCallback((eventId: string) => setJump({ roomId, focus: { kind: 'event', eventId } }), [roomId]);
  const clearReply = useCallback(() => setReply(null), []);
  if (room.isInvite) return <section className="hv-room-pane" />;
  return (
    <section className="hv-room-pane" data-room-id={roomId}>
      <RoomHeader
        roomId={roomId}
        details={details}
        voice={room.isVoice}
        onJump={jumpTo}
      />
      <div className="hv-room-pane-main" ref={area}>
        {room.isVoice ? (
          <VoiceRoomStage roomId={roomId} />
        ) : (
          <div className="hv-room-pane-conversation">
            <div className="hv-room-pane-timeline">
              <Timeline key={roomId} roomId={roomId} focus={focus} actions={actions} searchQuery={searchQuery} />
            </div>
            <Composer
              roomId={roomId}
              replyToEventId={replyTo}
              onClearReply={clearReply}
              handle={composer}
            />
          </div>
        )}
        <SidePanel roomId={roomId} details={details} areaWidth={areaWidth} />
      </div>
    </section>
  );
}
