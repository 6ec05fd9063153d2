/** The content a forwarded message carries: the decrypted event when there is one, its newest
 * edit's content, without the relations and mentions of its old room. */
export interface EventSourceRecord {
  roomId: string;
  eventId: string;
  original: unknown;
  decrypted: unknown | null;
}

const DROPPED = ['m.relates_to', 'm.replace', 'm.new_content', 'm.mentions'];

export function forwardContent(source: EventSourceRecord): { eventType: string; content: Record<string, unknown> } | null {
  const event = (source.decrypted ?? source.original) as { type?: unknown; content?: unknown } | null;
  if (!event || typeof event.type !== 'string' || typeof event.content !== 'object' || event.content === null) return null;
  const content = event.content as Record<string, unknown>;
  const newest = typeof content['m.new_content'] === 'object' && content['m.new_content'] !== null ? (content['m.new_content'] as Record<string, unknown>) : content;
  const copy: Record<string, unknown> = { ...newest };
  for (const key of DROPPED) delete copy[key];
  return { eventType: event.type, content: copy };
}
