/** When the room's read position goes out: once the conversation has been quiet for a moment,
 * for the latest message the person has seen, never twice for the same message. In a busy room
 * every arrival asks to mark the room read; sending each would cost one request per message. */

/** How long the conversation must stay quiet before the read position goes out. */
export const READ_MARK_QUIET_MS = 1_500;

export interface ReadMarking {
  /** Asks to mark the room read up to this event, once things are quiet. */
  request(eventId: string): void;
  /** Sends a waiting request now (the room closes or changes). */
  flush(): void;
  /** Drops a waiting request without sending it. */
  cancel(): void;
}

export function readMarking(send: (eventId: string) => void, quietMs = READ_MARK_QUIET_MS): ReadMarking {
  let waiting: string | null = null;
  let sent: string | null = null;
  let timer: ReturnType<typeof setTimeout> | null = null;

  const stopTimer = () => {
    if (timer !== null) clearTimeout(timer);
    timer = null;
  };
  const flush = () => {
    stopTimer();
    const eventId = waiting;
    waiting = null;
    if (eventId === null || eventId === sent) return;
    sent = eventId;
    send(eventId);
  };

  return {
    request(eventId) {
      if (eventId === sent && waiting === null) return;
      waiting = eventId;
      stopTimer();
      timer = setTimeout(flush, quietMs);
    },
    flush,
    cancel() {
      stopTimer();
      waiting = null;
    },
  };
}
