// @vitest-environment jsdom
import { act, renderHook } from '@testing-library/react';
import { createStore, Provider } from 'jotai';
import type { ReactNode } from 'react';
import { describe, expect, it, vi } from 'vitest';

import { roomSearchProviderAtom, roomSearchResultsAtom } from '../search/room_search_state';
import { entryKey } from './entry_types';
import { entry } from './test_entries';
import { useRoomSearch } from './use_room_search';

const events = [
  entry({ eventId: '$1', timestamp: 1, content: { type: 'text', body: 'Tea at five', html: null } }),
  entry({ eventId: '$2', timestamp: 2, content: { type: 'text', body: 'coffee', html: null } }),
  entry({ eventId: '$3', timestamp: 3, content: { type: 'text', body: 'more TEA', html: null } }),
  entry({ eventId: '$4', timestamp: 4, senderName: 'Teagan', content: { type: 'text', body: 'hello', html: null } }),
];

function setup(publish: boolean, query = 'tea') {
  const store = createStore();
  const jumpTo = vi.fn();
  const wrapper = ({ children }: { children: ReactNode }) => <Provider store={store}>{children}</Provider>;
  const hook = renderHook(
    ({ text }) => useRoomSearch({ roomId: '!r:x', query: text, events, publish, keyOf: entryKey, jumpTo }),
    { wrapper, initialProps: { text: query } },
  );
  return { store, jumpTo, hook };
}

describe('the room search', () => {
  it('finds over bodies and sender names and steps through the matches, wrapping both ways', () => {
    const { store, hook } = setup(true);
    expect(hook.result.current.matches?.map((e) => e.eventId)).toEqual(['$1', '$3', '$4']);
    const results = () => store.get(roomSearchResultsAtom)!;
    expect(results()).toMatchObject({ roomId: '!r:x', matchCount: 3, activeMatch: 0 });
    act(() => results().prev());
    expect(results().activeMatch).toBe(2);
    act(() => results().next());
    expect(results().activeMatch).toBe(0);
    hook.rerender({ text: 'coffee' });
    expect(results()).toMatchObject({ matchCount: 1, activeMatch: 0 });
  });

  it('offers the global search the newest matches first, and jumps through the view', () => {
    const { store, jumpTo } = setup(true, '');
    const provider = store.get(roomSearchProviderAtom)!;
    const found = provider.find('tea', 2);
    expect(found.total).toBe(3);
    expect(found.matches.map((m) => m.eventId)).toEqual(['$4', '$3']);
    provider.jumpTo('$1');
    expect(jumpTo).toHaveBeenCalledWith('$1');
  });

  it('publishes nothing from a view beside the room, such as a thread', () => {
    const { store } = setup(false);
    expect(store.get(roomSearchResultsAtom)).toBeNull();
    expect(store.get(roomSearchProviderAtom)).toBeNull();
  });
});
