// @vitest-environment jsdom
import { act, screen, waitFor } from '@testing-library/react';
import { Profiler, type ReactNode } from 'react';
import { afterEach, describe, expect, it } from 'vitest';

import { Composer } from '../composer/Composer';
import { RoomHeader } from '../room_header/RoomHeader';
import { MembersList } from '../room_panels/MembersList';
import { giveElementsSize, renderWithClient } from '../room_list/test_harness';
import { room } from '../room_list/test_rooms';
import { sameAsListed } from '../room_list/use_room_list_model';
import { forgetLoadedValues } from '../settings/local_value';
import { rawRoomsAtom } from '../state/rooms';
import { ClientLayout } from './ClientLayout';
import { useClient } from '../hooks/use_client';

giveElementsSize();
afterEach(() => {
  localStorage.clear();
  forgetLoadedValues();
});

const OPEN = '!open:hs.test';
const MESSAGES = 10;
const members = [{ userId: '@alice:hs.test', displayName: 'Alice', powerLevel: 100, isInvite: false }];

/** The rooms after `n` messages in the open room: its last activity moves, nothing it shows
 * does; the other rooms keep their summaries. */
function roomsAfter(n: number) {
  return [
    room(OPEN, { name: 'Open room', topic: 'Plans', lastActivity: 1_000 + n }),
    room('!other:hs.test', { name: 'Other room', lastActivity: 500 }),
    room('!dm:hs.test', { isDirect: true, dmUserName: 'Mia', lastActivity: 400 }),
  ];
}

const noop = () => {};

function Frame() {
  return <ClientLayout client={useClient()} />;
}

describe('messages into the open room draw nothing that does not show them', () => {
  const cases: { name: string; shows: string; ready?(): boolean; ui: ReactNode }[] = [
    {
      name: 'the signed-in frame: routes, room list, title bar',
      shows: 'Other room',
      ui: <Frame />,
    },
    {
      name: 'the room header',
      shows: 'Open room',
      ui: <RoomHeader roomId={OPEN} details={undefined} voice={false} onJump={noop} />,
    },
    {
      name: 'the composer',
      shows: 'Open room',
      // The editor loads apart; its arrival is a draw of its own.
      ready: () => document.querySelector('.hv-composer-input-loading') === null,
      ui: <Composer roomId={OPEN} replyToEventId={null} onClearReply={noop} />,
    },
    {
      name: 'the member list',
      shows: 'Alice',
      ui: <MembersList roomId={OPEN} />,
    },
  ];

  it.each(cases)('$name', async ({ shows, ready = () => true, ui }) => {
    let draws = 0;
    const app = await renderWithClient(
      <Profiler id="counted" onRender={() => draws++}>
        {ui}
      </Profiler>,
      { rooms: roomsAfter(0), overrides: { 'HalvorClient.members': () => members } },
    );
    await waitFor(() => expect(screen.getAllByText(new RegExp(shows)).length).toBeGreaterThan(0));
    await waitFor(() => expect(ready()).toBe(true));
    await waitFor(() => expect(app.queries.isFetching()).toBe(0));
    await act(async () => {});

    const before = draws;
    for (let n = 1; n <= MESSAGES; n++) await act(async () => app.store.set(rawRoomsAtom, roomsAfter(n)));
    expect(draws - before).toBe(0);
  });
});

describe('the room list follows what it shows', () => {
  const base = [room('!a', { lastActivity: 10, callParticipants: [] }), room('!dm', { isDirect: true, lastActivity: 5 })];
  it.each([
    { change: 'a message moves a room’s activity', next: [{ ...base[0], lastActivity: 11 }, base[1]], same: true },
    { change: 'an equal copy of a room', next: [{ ...base[0], callParticipants: [] }, { ...base[1] }], same: true },
    { change: 'a direct chat’s activity, which orders the chats', next: [base[0], { ...base[1], lastActivity: 20 }], same: false },
    { change: 'an unread count', next: [{ ...base[0], unreadNotifications: 1 }, base[1]], same: false },
    { change: 'a call starting', next: [{ ...base[0], callParticipants: ['@bob:hs.test'] }, base[1]], same: false },
    { change: 'a room leaving', next: [base[0]], same: false },
  ])('$change: same $same', ({ next, same }) => {
    expect(sameAsListed(base, next)).toBe(same);
  });
});
