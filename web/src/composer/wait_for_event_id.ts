/** The event id of a message still being sent, once the server has it. */
import type { EventEntry } from './timeline_entries';

export const ECHO_WAIT_MS = 10_000;

export type EchoOutcome = { eventId: string } | { failure: 'failed' | 'unknown' | 'timeout' };

/** Looks at the entries as they change (`latest` reads the newest list) until the echo with
 * the stable item id has an event id, has failed, or the wait is over. */
export async function waitForEventId(
  itemId: string,
  latest: () => readonly EventEntry[],
  timeoutMs = ECHO_WAIT_MS,
  pollMs = 100,
): Promise<EchoOutcome> {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const entry = latest().find((candidate) => candidate.id === itemId);
    if (!entry) return { failure: 'unknown' };
    if (entry.eventId) return { eventId: entry.eventId };
    if (entry.sendError) return { failure: 'failed' };
    if (Date.now() >= deadline) return { failure: 'timeout' };
    await new Promise((resolve) => setTimeout(resolve, pollMs));
  }
}
