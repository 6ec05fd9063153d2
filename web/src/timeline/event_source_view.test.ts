import { describe, expect, it } from 'vitest';

import { sourceSections } from './event_source_view';

const envelope = { event_id: '$e', origin_server_ts: 5, room_id: '!r:x', sender: '@b:x', unsigned: { age: 1 } };

describe('the sections of an event source', () => {
  it('shows an encrypted event decrypted, in the envelope of the received one, above the event as received', () => {
    const original = { ...envelope, type: 'm.room.encrypted', content: { ciphertext: 'zz' } };
    const sections = sourceSections({
      roomId: '!r:x',
      eventId: '$e',
      original,
      decrypted: { type: 'm.room.message', content: { body: 'hi' }, room_id: '!r:x' },
    });
    expect(sections.map((section) => section.heading)).toEqual(['timeline.decryptedSource', 'timeline.originalSource']);
    expect(JSON.parse(sections[0].json)).toEqual({ content: { body: 'hi' }, ...envelope, type: 'm.room.message' });
    expect(sections[0].json).toContain('\n  "content": {\n    "body": "hi"\n  },');
    expect(Object.keys(JSON.parse(sections[0].json))).toEqual(['content', 'event_id', 'origin_server_ts', 'room_id', 'sender', 'type', 'unsigned']);
    expect(JSON.parse(sections[1].json)).toEqual(original);
  });

  it('shows a plain event, and one that could not be decrypted, only as received', () => {
    for (const original of [{ ...envelope, type: 'm.room.message', content: { body: 'hi' } }, { ...envelope, type: 'm.room.encrypted', content: {} }]) {
      const sections = sourceSections({ roomId: '!r:x', eventId: '$e', original, decrypted: null });
      expect(sections).toEqual([{ heading: 'timeline.originalSource', json: JSON.stringify(original, null, 2) }]);
    }
  });
});
