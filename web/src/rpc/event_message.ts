/** An event message of the core's channel: the listener id in decimal, a colon, then the
 * item's JSON text (which may hold colons of its own). */
export interface EventMessage {
  listener: number;
  json: string;
}

/** Splits an event message at its first colon; null when it has no listener id in front. */
export function parseEventMessage(message: string): EventMessage | null {
  const colon = message.indexOf(':');
  if (colon <= 0) return null;
  const prefix = message.slice(0, colon);
  if (!/^\d+$/.test(prefix)) return null;
  return { listener: Number(prefix), json: message.slice(colon + 1) };
}
