import { describe, expect, it } from 'vitest';

import { forwardContent } from './forward_content';
import { HIDDEN_MEDIA_LIMIT, visibilityCovers, withHidden, withoutHidden } from './hidden_media';

describe('hidden media and the media rule', () => {
  it('keeps at most 500 hidden keys, dropping the oldest, and reveals by key', () => {
    let hidden = {};
    for (let i = 0; i < HIDDEN_MEDIA_LIMIT; i++) hidden = withHidden(hidden, [`k${i}`]);
    hidden = withHidden(hidden, ['k0', 'new']);
    expect(Object.keys(hidden)).toHaveLength(HIDDEN_MEDIA_LIMIT);
    expect(Object.keys(hidden)).not.toContain('k1');
    expect(Object.keys(hidden).slice(-2)).toEqual(['k0', 'new']);
    expect(withoutHidden(hidden, ['new'])).not.toHaveProperty('new');
  });

  it.each([
    { rule: 'always', room: { isDirect: false, isSpace: false, isPublic: true }, covers: false },
    { rule: 'never', room: { isDirect: true, isSpace: false, isPublic: false }, covers: true },
    { rule: 'private', room: { isDirect: false, isSpace: false, isPublic: true }, covers: true },
    { rule: 'private', room: { isDirect: true, isSpace: false, isPublic: true }, covers: false },
    { rule: 'private', room: { isDirect: false, isSpace: false, isPublic: false }, covers: false },
    { rule: 'private', room: null, covers: true },
  ] as const)('$rule in $room covers: $covers', ({ rule, room, covers }) => {
    expect(visibilityCovers(rule, room)).toBe(covers);
  });
});

describe('forwarding', () => {
  it('forwards the decrypted newest content without its relations and mentions', () => {
    const forwarded = forwardContent({
      roomId: '!r:x',
      eventId: '$e',
      original: { type: 'm.room.encrypted', content: { ciphertext: 'x' } },
      decrypted: {
        type: 'm.room.message',
        content: {
          msgtype: 'm.text',
          body: '* new',
          'm.new_content': { msgtype: 'm.text', body: 'new', 'm.mentions': { user_ids: ['@a:x'] } },
          'm.relates_to': { rel_type: 'm.replace', event_id: '$old' },
        },
      },
    });
    expect(forwarded).toEqual({ eventType: 'm.room.message', content: { msgtype: 'm.text', body: 'new' } });
    expect(forwardContent({ roomId: '!r:x', eventId: '$e', original: null, decrypted: null })).toBeNull();
  });
});
