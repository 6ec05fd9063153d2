/** A voice room's chat in the side panel: its conversation and a composer. */
import { useRef, useState } from 'react';

import { Composer, type ComposerHandle } from '../composer/Composer';
import { Timeline as TimelineView } from '../timeline/Timeline';

export function VoiceRoomChatPanel({ roomId }: { roomId: string }) {
  const [replyTo, setReplyTo] = useState<string | null>(null);
  const composer = useRef<ComposerHandle>(null);
  return (
    <div className="hv-thread-panel">
      <div className="hv-thread-replies">
        <TimelineView
          roomId={roomId}
          focus={{ kind: 'live' }}
          actions={{
            onReply: setReplyTo,
            onEdit: (eventId) => composer.current?.startEdit(eventId),
            onOpenThread: () => undefined,
          }}
        />
      </div>
      <Composer roomId={roomId} replyToEventId={replyTo} onClearReply={() => setReplyTo(null)} handle={composer} />
    </div>
  );
}
