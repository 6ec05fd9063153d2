import { describe, expect, it } from 'vitest';

import { mention, roomMention } from './document';
import { buildMessageContent } from './message_content';
import type { EventEntry } from './timeline_entries';
import { editEventContent } from './use_message_edit';
import { waitForEventId } from './wait_for_event_id';

const OWN = '@ada:s';

describe('the replacement event of an edit', () => {
  it('carries the new content in full and mentions only who is newly mentioned', () => {
    const built = buildMessageContent(
      [
        {
          type: 'paragraph',
          children: [
            { text: '' },
            mention('@ben:s', 'Ben'),
            { text: ' ' },
            mention('@cy:s', 'Cy'),
            { text: ' ' },
            roomMention('@room'),
            { text: '' },
          ],
        },
      ],
      OWN,
      false,
    );
    const content = editEventContent(
      { msgtype: 'm.notice', mentionedUserIds: ['@ben:s'], roomMentioned: true },
      '$orig',
      built,
    );
    expect(content['m.relates_to']).toEqual({ rel_type: 'm.replace', event_id: '$orig' });
    expect(content.msgtype).toBe('m.notice');
    expect(content.body).toBe('* @Ben @Cy @room');
    expect(content['m.mentions']).toEqual({ user_ids: ['@cy:s'] });
    expect(content['m.new_content']).toMatchObject({
      msgtype: 'm.notice',
      body: '@Ben @Cy @room',
      'm.mentions': { user_ids: ['@ben:s', '@cy:s'], room: true },
    });
    expect(content.formatted_body).toBe(built.formattedBody);
  });

  it('sends plain text without a formatted body', () => {
    const built = buildMessageContent([{ type: 'paragraph', children: [{ text: 'plain' }] }], OWN, false);
    const content = editEventContent({ msgtype: 'm.text', mentionedUserIds: [], roomMentioned: false }, '$e', built);
    expect(content).not.toHaveProperty('formatted_body');
    expect(content['m.mentions']).toEqual({});
  });
});

describe('waiting for a local echo to be sent', () => {
  const echo = (over: Partial<EventEntry>): EventEntry => ({
    kind: 'event',
    id: 'item-1',
    itemKey: 'txn:1',
    eventId: null,
    sender: OWN,
    timestamp: 0,
    isOwn: true,
    isEditable: true,
    content: { type: 'text', body: 'x' },
    ...over,
  });

  it('answers the event id once the echo has one', async () => {
    let polls = 0;
    const latest = () => [echo(++polls > 2 ? { eventId: '$sent', itemKey: '$sent' } : {})];
    expect(await waitForEventId('item-1', latest, 1_000, 1)).toEqual({ eventId: '$sent' });
  });

  it('tells a failed send, an unknown echo and a wait that ran out apart', async () => {
    expect(await waitForEventId('item-1', () => [echo({ sendError: 'refused' })], 1_000, 1)).toEqual({
      failure: 'failed',
    });
    expect(await waitForEventId('item-1', () => [], 1_000, 1)).toEqual({ failure: 'unknown' });
    expect(await waitForEventId('item-1', () => [echo({})], 20, 5)).toEqual({ failure: 'timeout' });
  });
});
