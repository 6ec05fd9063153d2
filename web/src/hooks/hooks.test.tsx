// @vitest-environment jsdom
import { act, render, screen } from '@testing-library/react';
import { describe, expect, it } from 'vitest';

import { ClientProvider } from '../app/client_context';
import { renderWithClient, signedInClient } from '../room_list/test_harness';
import { room } from '../room_list/test_rooms';
import { rawRoomsAtom } from '../state/rooms';
import { useMembers, useRoomSettings } from './core_queries';
import { useAllSpaces } from './all_spaces';
import { maySendMessage, maySendState, userLevel } from './permissions';
import { descendantsOf, parentsOf } from './space_graph';

function SpaceNames({ label }: { label: string }) {
  return <p>{`${label}: ${useAllSpaces().map((space) => space.name).join(',')}`}</p>;
}

describe('the shared all-spaces subscription', () => {
  it('is opened once for two views and cancelled when the last one goes', async () => {
    const t = await signedInClient();
    const view = (both: boolean) => (
      <ClientProvider value={t.client}>
        <SpaceNames label="one" />
        {both && <SpaceNames label="two" />}
      </ClientProvider>
    );
    const { rerender, unmount } = render(view(true));
    await act(async () => {});
    const watches = t.core.callsTo('HalvorClient.watchAllSpaces');
    expect(watches).toHaveLength(1);
    await act(async () => t.emit('HalvorClient.watchAllSpaces', [{ op: 'append', values: [{ id: '!s', name: 'Sky', memberCount: 1 }] }]));
    expect(screen.getByText('two: Sky')).toBeTruthy();

    rerender(view(false));
    await act(async () => {});
    const listener = watches[0].args[0] as number;
    expect(t.core.cancelled).not.toContain(listener);
    unmount();
    await act(async () => {});
    expect(t.core.cancelled).toContain(listener);
  });
});

describe('cached reads', () => {
  function Settings() {
    const settings = useRoomSettings('!r');
    return <p>{settings.data ? `${settings.data.name} ${settings.isPlaceholderData ? 'local' : 'server'}` : 'none'}</p>;
  }

  it('show the local room settings, marked, until the server answers', async () => {
    let answer: (value: unknown) => void = () => {};
    await renderWithClient(<Settings />, {
      overrides: {
        'HalvorClient.localRoomSettings': () => ({ name: 'Kept' }),
        'HalvorClient.roomSettings': () => new Promise((resolve) => (answer = resolve)),
      },
    });
    expect(await screen.findByText('Kept local')).toBeTruthy();
    await act(async () => answer({ name: 'Fresh' }));
    expect(await screen.findByText('Fresh server')).toBeTruthy();
  });

  function Members() {
    return <p>{`members ${useMembers('!r').data?.length ?? 0}`}</p>;
  }

  it('read the members again when the room list says the count changed', async () => {
    let count = 1;
    const app = await renderWithClient(<Members />, {
      rooms: [room('!r', { memberCount: 1 })],
      overrides: { 'HalvorClient.members': () => Array.from({ length: count }, (_, i) => ({ userId: `@u${i}:hs` })) },
    });
    expect(await screen.findByText('members 1')).toBeTruthy();
    count = 2;
    act(() => app.store.set(rawRoomsAtom, [room('!r', { memberCount: 2 })]));
    expect(await screen.findByText('members 2')).toBeTruthy();
    expect(app.core.callsTo('HalvorClient.members')).toHaveLength(2);
  });
});

describe('space graph and permission helpers', () => {
  const link = (roomId: string) => ({ roomId, via: [], suggested: false, timestamp: 0 });
  const graph = [
    { spaceId: '!a', children: [link('!b'), link('!r1')] },
    { spaceId: '!b', children: [link('!a'), link('!r2'), link('!r1')] },
  ];

  it('walk the graph once per space, through cycles', () => {
    expect([...descendantsOf(graph, '!a')].sort()).toEqual(['!a', '!b', '!r1', '!r2']);
    expect(parentsOf(graph, '!r1')).toEqual(['!a', '!b']);
  });

  it.each([
    ['a creator beats every level', { creators: ['@me'], powerLevels: { users_default: 0, state_default: 100 } }, true, true],
    ['the events entry wins over the defaults', { powerLevels: { users: { '@me': 10 }, events: { 'm.space.child': 10 } } }, true, true],
    ['state needs 50 without a default', { powerLevels: { users: { '@me': 49 } } }, false, true],
    ['messages need events_default', { powerLevels: { events_default: 20, state_default: 0 } }, true, false],
    ['no settings, no answer', undefined, false, false],
  ])('%s', (_, settings, state, message) => {
    expect(maySendState(settings, '@me', 'm.space.child')).toBe(state);
    expect(maySendMessage(settings, '@me', 'm.room.message')).toBe(message);
  });

  it('reads a user level from the entry, else the default, else 0', () => {
    expect(userLevel({ powerLevels: { users: { '@me': 30 }, users_default: 5 } }, '@me')).toBe(30);
    expect(userLevel({ powerLevels: { users_default: 5 } }, '@me')).toBe(5);
    expect(userLevel({ powerLevels: {} }, '@me')).toBe(0);
  });
});
