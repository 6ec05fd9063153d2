/** A room's conversation: its rows, pagination both ways and the message actions. The room
 * view places it between the header and the composer; a thread panel places it with a thread
 * focus. Actions that need the composer or a side panel are handed back to the room view. */

/** Which part of a room the view shows. */
export type TimelineFocus =
  | { kind: 'live' }
  | { kind: 'thread'; rootId: string }
  | { kind: 'event'; eventId: string };

/** What the room view does when a person picks an action on a message. */
export interface TimelineActions {
  onReply(eventId: string): void;
  onEdit(eventId: string): void;
  onOpenThread(rootId: string): void;
}

export interface TimelineViewProps {
  roomId: string;
  focus: TimelineFocus;
  actions: TimelineActions;
}

export function TimelineView({ roomId }: TimelineViewProps) {
  return <div className="hv-timeline" data-room-id={roomId} />;
}
