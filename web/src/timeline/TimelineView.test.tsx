// @vitest-environment jsdom
import { act, fireEvent, screen, waitFor } from '@testing-library/react';
import { describe, expect, it } from 'vitest';

import { renderWithClient } from '../room_list/test_harness';
import { writeValue } from '../settings/local_value';
import { MESSAGE_LAYOUT_KEY } from '../settings/synced_settings';
import type { TimelineEntry } from './entry_types';
import { callMember, entry } from './test_entries';
import { TimelineView } from './TimelineView';

const ROOM = '!r:x';
const actions = { onReply() {}, onEdit() {}, onOpenThread() {} };

async function renderTimeline() {
  const t = await renderWithClient(<TimelineView roomId={ROOM} focus={{ kind: 'live' }} actions={actions} />, {
    overrides: {
      'HalvorClient.timelineOf': () => ({ $handle: 77, $class: 'RoomTimeline', props: {} }),
      'RoomTimeline.paginateBack': () => true,
    },
  });
  await waitFor(() => expect(t.core.callsTo('RoomTimeline.watch')).toHaveLength(1));
  const reset = (values: TimelineEntry[]) => act(() => t.emit('RoomTimeline.watch', [{ op: 'reset', values }]));
  return { ...t, reset };
}

describe('the conversation view', () => {
  it('draws rows with their event ids and renders a hostile body inert', async () => {
    const t = await renderTimeline();
    const now = Date.now();
    t.reset([
      entry({ eventId: '$one', timestamp: now - 60_000, content: { type: 'text', body: 'hello', html: null } }),
      entry({
        eventId: '$two',
        timestamp: now,
        content: { type: 'text', body: 'x', html: '<img src=x onerror="window.pwned=1"><b>bold</b><script>window.pwned=2</script>' },
      }),
    ]);
    await screen.findByText('hello');
    const hostile = document.querySelector('[data-event-id="$two"]')!;
    expect(hostile.querySelector('b')?.textContent).toBe('bold');
    expect(hostile.querySelector('script')).toBeNull();
    expect(hostile.querySelector('img')?.getAttribute('onerror')).toBeNull();
    expect((window as { pwned?: number }).pwned).toBeUndefined();
    expect(document.querySelector('[data-event-id="$two"]')?.classList.contains('hv-row-grouped')).toBe(true);
    expect(screen.getByText('This is the beginning of this room.')).toBeTruthy();
  });

  it('toggles a reaction from its chip, and retries and cancels a failed send', async () => {
    const t = await renderTimeline();
    t.reset([
      entry({ eventId: '$one', timestamp: Date.now(), reactions: [{ key: '👍', count: 2, mine: true, senders: [] }] }),
      entry({ eventId: null, itemKey: 'txn:9', sender: '@alice:example.org', isOwn: true, sendState: 'failed', sendError: 'offline', timestamp: Date.now() }),
    ]);
    fireEvent.click(await screen.findByRole('button', { name: '👍, 2 reactions' }));
    await waitFor(() => expect(t.core.callsTo('RoomTimeline.toggleReaction')[0]?.args).toEqual(['$one', '👍']));
    expect(screen.getByRole('alert').textContent).toContain('Failed to send');
    fireEvent.click(screen.getByRole('button', { name: 'Retry' }));
    fireEvent.click(screen.getByRole('button', { name: 'Cancel' }));
    await waitFor(() => expect(t.core.callsTo('RoomTimeline.retrySend')[0]?.args).toEqual(['txn:9']));
    await waitFor(() => expect(t.core.callsTo('RoomTimeline.redact')[0]?.args[0]).toBe('txn:9'));
  });

  it("folds a call's joins into one pill whose +N button lists every participant", async () => {
    const t = await renderTimeline();
    const start = Date.now() - 60_000;
    const people = ['@ann:x', '@ben:x', '@cat:x', '@dan:x', '@eve:x'];
    t.reset(people.map((userId, index) => ({ ...callMember(userId, start + index * 1_000, true), senderName: userId.slice(1, 4) })));
    await screen.findByText('Ongoing call');
    expect(document.querySelectorAll('.hv-call-pill')).toHaveLength(1);
    const more = screen.getByRole('button', { name: 'Show all 5 participants' });
    expect(more.textContent).toBe('+2');
    fireEvent.click(more);
    const list = await screen.findByText('Participants');
    expect([...list.parentElement!.querySelectorAll('li')].map((item) => item.lastElementChild?.textContent)).toEqual(['ann', 'ben', 'cat', 'dan', 'eve']);
  });

  it.each([
    ['compact', false, ['10:00Bob', '10:01Bob']],
    ['classic', true, ['Bob10:00']],
    ['not a layout', true, ['Bob10:00']],
  ])('draws the %s layout', async (layout, avatars, headers) => {
    writeValue(MESSAGE_LAYOUT_KEY, layout);
    try {
      const t = await renderTimeline();
      const ten = new Date(2026, 5, 10, 10, 0).getTime();
      t.reset([entry({ eventId: '$a', timestamp: ten }), entry({ eventId: '$b', timestamp: ten + 60_000 })]);
      await waitFor(() => expect(document.querySelector('[data-event-id="$b"]')).not.toBeNull());
      const timeline = document.querySelector('.hv-timeline')!;
      expect(timeline.classList.contains(`hv-layout-${layout === 'not a layout' ? 'modern' : layout}`)).toBe(true);
      expect(timeline.querySelectorAll('.hv-message-gutter').length > 0).toBe(avatars);
      expect([...timeline.querySelectorAll('.hv-message-header')].map((header) => header.textContent)).toEqual(headers);
    } finally {
      writeValue(MESSAGE_LAYOUT_KEY, 'modern');
    }
  });

  it("offers to report someone else's message, never one's own", async () => {
    const t = await renderTimeline();
    t.reset([
      entry({ eventId: '$theirs', content: { type: 'text', body: 'theirs', html: null } }),
      entry({ eventId: '$mine', isOwn: true, content: { type: 'text', body: 'mine', html: null } }),
    ]);
    const reportOffered = async (eventId: string) => {
      fireEvent.contextMenu(document.querySelector(`[data-event-id="${eventId}"]`)!);
      await screen.findByRole('menuitem', { name: 'Copy text' });
      const offered = screen.queryByRole('menuitem', { name: 'Report message' }) !== null;
      fireEvent.keyDown(document.activeElement ?? document.body, { key: 'Escape' });
      await waitFor(() => expect(screen.queryByRole('menuitem', { name: 'Copy text' })).toBeNull());
      return offered;
    };
    expect(await reportOffered('$theirs')).toBe(true);
    expect(await reportOffered('$mine')).toBe(false);
  });
});

