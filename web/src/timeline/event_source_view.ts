/** What the event-source dialog shows of an event: the decrypted event in the shape of a
 * received one (its content and type, with the envelope of the event as received), and the
 * event as received, each as indented JSON. */
import type { EventSourceRecord } from './forward_content';

export interface SourceSection {
  /** Text key of the section's heading. */
  heading: 'timeline.decryptedSource' | 'timeline.originalSource';
  json: string;
}

type Fields = Record<string, unknown>;

function asObject(value: unknown): Fields | null {
  return typeof value === 'object' && value !== null && !Array.isArray(value) ? (value as Fields) : null;
}

/** The decrypted event with the fields a received event has, in their usual order. */
export function decryptedEvent(source: EventSourceRecord): Fields | null {
  const decrypted = asObject(source.decrypted);
  if (!decrypted) return null;
  const original = asObject(source.original) ?? {};
  return {
    content: decrypted.content ?? {},
    event_id: original.event_id ?? source.eventId,
    origin_server_ts: original.origin_server_ts,
    room_id: original.room_id ?? source.roomId,
    sender: original.sender,
    type: decrypted.type,
    unsigned: original.unsigned ?? {},
  };
}

/** The sections of the dialog: the decrypted event first when there is one. */
export function sourceSections(source: EventSourceRecord): SourceSection[] {
  const sections: SourceSection[] = [];
  const decrypted = decryptedEvent(source);
  if (decrypted) sections.push({ heading: 'timeline.decryptedSource', json: JSON.stringify(decrypted, null, 2) });
  sections.push({ heading: 'timeline.originalSource', json: JSON.stringify(source.original ?? null, null, 2) });
  return sections;
}
