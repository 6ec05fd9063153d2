// @vitest-environment jsdom
import { QueryClient } from '@tanstack/react-query';
import { createStore } from 'jotai';
import { afterEach, describe, expect, it, vi } from 'vitest';

import { signedInClient } from '../room_list/test_harness';
import { room } from '../room_list/test_rooms';
import {
  GRAPH_RELOAD_DELAY_MS,
  markRoomLeft,
  openRoomsBridge,
  roomSectionsAtom,
  roomsAtom,
  roomsLoadedAtom,
  roomTagNamesAtom,
  spaceGraphAtom,
  STATE_EVENT,
} from './rooms';

afterEach(() => vi.useRealTimers());

async function bridged() {
  const graph = [{ spaceId: '!s', children: [{ roomId: '!a', via: ['hs'], suggested: false, timestamp: 1 }] }];
  const t = await signedInClient({ 'HalvorClient.spaceGraph': () => graph });
  const store = createStore();
  const queries = new QueryClient();
  vi.useFakeTimers();
  // The session's own watches start first.
  await vi.advanceTimersByTimeAsync(0);
  const firstCall = t.core.calls.length;
  const close = openRoomsBridge(t.client, store, queries);
  // Let the watch calls reach the stand-in core.
  await vi.advanceTimersByTimeAsync(0);
  return { ...t, store, queries, close, graph, firstCall };
}

describe('the rooms bridge', () => {
  it('folds list diffs into the rooms, leaving out knocked rooms and rooms left here', async () => {
    const { store, emit } = await bridged();
    emit('HalvorClient.watchRooms', [{ op: 'reset', values: [room('!a'), room('!b'), room('!k', { isKnocked: true })] }]);
    emit('HalvorClient.watchRooms', [
      { op: 'set', index: 1, value: room('!b', { unreadNotifications: 4 }) },
      { op: 'pushBack', value: room('!c') },
      { op: 'remove', index: 9 },
    ]);
    await vi.advanceTimersByTimeAsync(0);
    expect(store.get(roomsAtom).map((r) => [r.id, r.unreadNotifications])).toEqual([
      ['!a', 0],
      ['!b', 4],
      ['!c', 0],
    ]);

    markRoomLeft(store, '!c');
    expect(store.get(roomsAtom).map((r) => r.id)).toEqual(['!a', '!b']);
    // Once the core drops the room, it is forgotten: joined again later, it shows again.
    emit('HalvorClient.watchRooms', [{ op: 'popBack' }]);
    emit('HalvorClient.watchRooms', [{ op: 'pushBack', value: room('!c') }]);
    await vi.advanceTimersByTimeAsync(0);
    expect(store.get(roomsAtom).map((r) => r.id)).toEqual(['!a', '!b', '!c']);
  });

  it('reads the space graph once per burst of list changes, and counts the list loaded after "loading"', async () => {
    const { store, emit, core, graph } = await bridged();
    await vi.advanceTimersByTimeAsync(GRAPH_RELOAD_DELAY_MS);
    const before = core.callsTo('HalvorClient.spaceGraph').length;
    for (let i = 0; i < 5; i++) {
      emit('HalvorClient.watchRooms', [{ op: 'pushBack', value: room(`!r${i}`) }]);
      await vi.advanceTimersByTimeAsync(GRAPH_RELOAD_DELAY_MS / 2);
    }
    emit('HalvorClient.watchSpaces', [{ op: 'append', values: [{ id: '!s', name: 'S', memberCount: 1 }] }]);
    await vi.advanceTimersByTimeAsync(GRAPH_RELOAD_DELAY_MS);
    expect(core.callsTo('HalvorClient.spaceGraph').length - before).toBe(1);
    expect(store.get(spaceGraphAtom)).toEqual(graph);

    emit('HalvorClient.watchLoadState', 'loading');
    await vi.advanceTimersByTimeAsync(0);
    expect(store.get(roomsLoadedAtom)).toBe(false);
    emit('HalvorClient.watchLoadState', 'cached');
    await vi.advanceTimersByTimeAsync(0);
    expect(store.get(roomsLoadedAtom)).toBe(true);
  });

  it('keeps sections and room tags, skipping malformed tag entries', async () => {
    const { store, emit } = await bridged();
    const sections = [{ tag: 'x.s', name: 'S', spaceId: 'home-space', aboveRooms: true }];
    emit('HalvorClient.watchRoomSections', sections);
    emit('HalvorClient.watchRoomAccountData', [
      ['!a', { tags: { 'm.favourite': { order: 0.5 }, 'x.s': {} } }],
      ['!b', null],
      [7, { tags: {} }],
    ]);
    await vi.advanceTimersByTimeAsync(0);
    expect(store.get(roomSectionsAtom)).toEqual(sections);
    expect([...store.get(roomTagNamesAtom)]).toEqual([['!a', ['m.favourite', 'x.s']]]);
  });

  it('drops the reads a state change makes stale and passes the change on to the page', async () => {
    const { queries, emit } = await bridged();
    for (const key of [['roomSettings', '!a'], ['roomSettings', '!a', 'local'], ['members', '!a'], ['members', '!b'], ['membersIn', '!a', 'ban']]) {
      queries.setQueryData(key, 1);
    }
    const seen: unknown[] = [];
    const listen = (event: Event) => seen.push((event as CustomEvent).detail);
    window.addEventListener(STATE_EVENT, listen);
    emit('HalvorClient.watchStateChanges', { roomId: '!a', eventType: 'm.room.member', stateKey: '@x:hs' });
    await vi.advanceTimersByTimeAsync(0);
    window.removeEventListener(STATE_EVENT, listen);
    const stale = (key: string[]) => queries.getQueryState(key)?.isInvalidated;
    expect([stale(['roomSettings', '!a']), stale(['roomSettings', '!a', 'local']), stale(['members', '!a']), stale(['membersIn', '!a', 'ban'])]).toEqual([true, true, true, true]);
    expect(stale(['members', '!b'])).toBe(false);
    expect(seen).toEqual([{ roomId: '!a', eventType: 'm.room.member' }]);
  });

  it('cancels every subscription when it closes', async () => {
    const { close, core, firstCall } = await bridged();
    const watches = core.calls.slice(firstCall).filter((call) => call.method.includes('.watch'));
    close();
    await vi.advanceTimersByTimeAsync(0);
    const listeners = watches.map((call) => call.args[call.args.length - 1]);
    expect(listeners.every((listener) => core.cancelled.includes(listener as number))).toBe(true);
    expect(watches.map((call) => call.method).sort()).toEqual([
      'HalvorClient.watchLoadState',
      'HalvorClient.watchRoomAccountData',
      'HalvorClient.watchRoomSections',
      'HalvorClient.watchRooms',
      'HalvorClient.watchSpaces',
      'HalvorClient.watchStateChanges',
    ]);
  });
});
