// @vitest-environment jsdom
import { act, fireEvent, render, screen } from '@testing-library/react';
import { createStore, Provider } from 'jotai';
import { describe, expect, it, vi } from 'vitest';

import '../i18n/i18n';
import { RoomSearchField } from './RoomSearchField';
import { roomSearchFieldAtom, roomSearchResultsAtom } from './room_search_state';

describe('the room search field', () => {
  it('steps through matches with Enter and Shift+Enter, counts from 1, and closes on Escape', () => {
    const store = createStore();
    const next = vi.fn();
    const prev = vi.fn();
    store.set(roomSearchFieldAtom, { roomId: '!r:s', query: 'tea', openedAt: 1 });
    store.set(roomSearchResultsAtom, { roomId: '!r:s', matchCount: 5, activeMatch: 1, next, prev });
    render(
      <Provider store={store}>
        <RoomSearchField roomId="!r:s" roomName="kitchen" />
        <RoomSearchField roomId="!other:s" roomName="elsewhere" />
      </Provider>,
    );
    const input = screen.getByRole('textbox');
    expect(document.activeElement).toBe(input);
    expect(screen.getByText('2 / 5')).toBeTruthy();
    expect(screen.queryByText('elsewhere')).toBeNull();
    fireEvent.keyDown(input, { key: 'Enter' });
    fireEvent.keyDown(input, { key: 'Enter', shiftKey: true });
    expect([next.mock.calls.length, prev.mock.calls.length]).toEqual([1, 1]);

    act(() => store.set(roomSearchResultsAtom, { roomId: '!r:s', matchCount: 0, activeMatch: 0, next, prev }));
    expect(screen.getByText('No results')).toBeTruthy();
    expect((screen.getByRole('button', { name: 'Next match' }) as HTMLButtonElement).disabled).toBe(true);
    fireEvent.keyDown(input, { key: 'Escape' });
    expect(store.get(roomSearchFieldAtom)).toBeNull();
  });
});
