// @vitest-environment jsdom
import { act, fireEvent, screen, waitFor, within } from '@testing-library/react';
import { useSetAtom } from 'jotai';
import { useEffect, useState } from 'react';
import { afterEach, describe, expect, it } from 'vitest';

import { forgetLoadedValues } from '../settings/local_value';
import { Inbox } from './Inbox';
import { inboxOpenAtom, mentionEntries } from './inbox_entries';
import { renderWithClient } from './test_harness';
import { room } from './test_rooms';

afterEach(() => {
  localStorage.clear();
  forgetLoadedValues();
});

function OpenInbox() {
  const [anchor, setAnchor] = useState<HTMLElement | null>(null);
  const open = useSetAtom(inboxOpenAtom);
  useEffect(() => open(true), [open]);
  return (
    <>
      <span ref={setAnchor} />
      <Inbox anchor={anchor} />
    </>
  );
}

const rooms = [
  room('!old', { name: 'Old invite', isInvite: true }),
  room('!new', { name: 'New invite', isInvite: true }),
  room('!dm', { name: null, isInvite: true, isDirect: true, dmUserName: 'Mia' }),
  room('!loud', { name: 'Loud', unreadMentions: 2, lastActivity: 50 }),
  room('!quiet', { name: 'Quiet', unreadMentions: 1, lastActivity: 40 }),
  room('!space', { name: 'Space', unreadMentions: 3, isSpace: true }),
];

describe('the inbox', () => {
  it('lists invites newest first and answers them, one at a time per entry', async () => {
    let release: () => void = () => {};
    const app = await renderWithClient(<OpenInbox />, {
      rooms,
      overrides: {
        'HalvorClient.inviteInfo': (call) =>
          ({
            '!old': { inviterId: '@bob:hs', inviterName: 'Bob', timestamp: 10 },
            '!new': { inviterId: '@cy:hs', timestamp: 30 },
          })[call.args[0] as string] ?? { inviterId: '' },
        'HalvorClient.acceptInvite': () => new Promise<null>((resolve) => (release = () => resolve(null))),
        'HalvorClient.declineInvite': () => {
          throw '{"code":"matrix","message":"forbidden","errcode":"M_FORBIDDEN"}';
        },
      },
    });
    await waitFor(() => expect(screen.getByText('Invited by Bob', { exact: false })).toBeTruthy());
    const entries = () => [...document.querySelectorAll('.hv-inbox-entry')].map((entry) => entry.getAttribute('data-room-id'));
    expect(entries()).toEqual(['!new', '!old', '!dm']);
    expect(screen.getByText('Invited by @cy:hs', { exact: false })).toBeTruthy();
    expect(screen.getByText('@Mia')).toBeTruthy();
    expect(screen.getByText('Invited by someone')).toBeTruthy();

    const entry = document.querySelector<HTMLElement>('[data-room-id="!new"]')!;
    fireEvent.click(within(entry).getByRole('button', { name: 'Accept' }));
    await waitFor(() => expect(within(entry).getByRole('button', { name: 'Decline' }).hasAttribute('disabled')).toBe(true));
    await act(async () => release());
    await waitFor(() => expect(app.location()).toBe('/r/!new'));

    act(() => app.store.set(inboxOpenAtom, true));
    const old = (await screen.findByText('Old invite')).closest<HTMLElement>('.hv-inbox-entry')!;
    fireEvent.click(within(old).getByRole('button', { name: 'Decline' }));
    expect(await screen.findByText('Failed to decline: forbidden')).toBeTruthy();
  });

  it('merges the mentions of every room newest first and marks them read', async () => {
    const app = await renderWithClient(<OpenInbox />, {
      rooms: rooms.filter((r) => !r.isInvite),
      overrides: {
        'HalvorClient.unreadMentions': (call) =>
          call.args[0] === '!loud'
            ? [
                { eventId: '$1', sender: '@bob:hs', senderName: 'Bob', timestamp: 100 },
                { eventId: '$3', sender: '@bob:hs', timestamp: 300 },
              ]
            : [{ eventId: '$2', sender: '@cy:hs', senderName: 'Cy', timestamp: 200 }],
      },
    });
    await screen.findByText('Cy mentioned you', { exact: false });
    expect(screen.getByRole('tab', { name: /Mentions/ }).getAttribute('aria-selected')).toBe('true');
    const texts = [...document.querySelectorAll('.hv-inbox-entry .hv-inbox-entry-detail')].map((d) => d.textContent?.split(' · ')[0]);
    expect(texts).toEqual(['@bob:hs mentioned you', 'Cy mentioned you', 'Bob mentioned you']);
    expect(app.core.callsTo('HalvorClient.unreadMentions').map((call) => call.args)).toEqual([
      ['!loud', 15],
      ['!quiet', 15],
    ]);
    fireEvent.click(screen.getByRole('button', { name: 'Mark all as read' }));
    await waitFor(() => expect(app.core.callsTo('HalvorClient.markRoomAsRead')).toHaveLength(2));
    expect(app.core.callsTo('HalvorClient.markRoomAsRead').map((call) => call.args)).toEqual([
      ['!loud', false],
      ['!quiet', false],
    ]);
  });

  it('keeps at most fifty mentions', () => {
    const many = Array.from({ length: 60 }, (_, i) => ({ eventId: `$${i}`, sender: '@b:hs', timestamp: i }));
    const entries = mentionEntries([{ room: room('!r'), mentions: many }]);
    expect(entries).toHaveLength(50);
    expect(entries[0].mention.timestamp).toBe(59);
  });
});
