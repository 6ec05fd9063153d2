// @vitest-environment jsdom
import { act, fireEvent, screen, waitFor, within } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';

import { callManagerAtom } from '../calls/call_context';
import { INITIAL_CALL_STATE, type CallManager } from '../calls/call_manager';
import { forgetLoadedValues } from '../settings/local_value';
import { roomSectionsAtom, roomTagsAtom } from '../state/rooms';
import type { RoomSection } from '../state/room_records';
import { MobileTabBar } from './MobileTabBar';
import { RoomListPanel } from './RoomListPanel';
import { giveElementsSize, renderWithClient } from './test_harness';
import { room } from './test_rooms';

giveElementsSize();

afterEach(() => {
  localStorage.clear();
  forgetLoadedValues();
});

const sections: RoomSection[] = [{ tag: 'x.work', name: 'Work', spaceId: 'home-space', aboveRooms: false }];

function rowNames() {
  return screen.queryAllByRole('option').map((row) => row.querySelector('.hv-room-row-name')?.textContent);
}

async function renderList(overrides = {}) {
  const app = await renderWithClient(<RoomListPanel />, {
    rooms: [
      room('!fav', { name: 'Garden', isFavourite: true }),
      room('!a', { name: 'Attic', unreadNotifications: 150 }),
      room('!b', { name: 'Boiler', unreadMentions: 1 }),
      room('!w', { name: 'Workshop' }),
      room('!dm', { isDirect: true, dmUserName: 'Mia' }),
      room('!i', { name: 'Invited', isInvite: true }),
    ],
    overrides,
  });
  act(() => {
    app.store.set(roomSectionsAtom, sections);
    app.store.set(roomTagsAtom, new Map([['!w', { tags: { 'x.work': {} } }]]));
  });
  return app;
}

describe('the room list', () => {
  it('shows the home view with favourites, rooms and sections, and badges', async () => {
    await renderList();
    expect(rowNames()).toEqual(['Garden', 'Attic', 'Boiler', 'Workshop']);
    expect(screen.getByText('Favourites')).toBeTruthy();
    expect(screen.getByText('Work')).toBeTruthy();
    const attic = screen.getByRole('option', { name: /Attic/ });
    expect(attic.querySelector('.hv-badge')?.textContent).toBe('99+');
    const boiler = screen.getByRole('option', { name: /Boiler/ });
    expect(boiler.querySelector('.hv-badge-mention')?.textContent).toBe('1');
  });

  it('walks the rooms with the arrow keys, opens with Enter, and collapses a category', async () => {
    const app = await renderList();
    const list = screen.getByRole('listbox');
    fireEvent.keyDown(list, { key: 'ArrowDown' });
    const focused = () => document.activeElement?.getAttribute('data-room-id');
    await waitFor(() => expect(focused()).toBe('!fav'));
    fireEvent.keyDown(list, { key: 'ArrowDown' });
    await waitFor(() => expect(focused()).toBe('!a'));
    fireEvent.keyDown(list, { key: 'End' });
    await waitFor(() => expect(focused()).toBe('!w'));
    fireEvent.keyDown(list, { key: 'ArrowUp' });
    await waitFor(() => expect(focused()).toBe('!b'));
    fireEvent.keyDown(list, { key: 'ArrowUp' });
    fireEvent.keyDown(document.activeElement!, { key: 'Enter' });
    expect(app.location()).toBe('/r/!a');

    // Alt+ArrowDown from the last room wraps to the first.
    fireEvent.click(screen.getByRole('option', { name: /Workshop/ }));
    await waitFor(() => expect(app.location()).toBe('/r/!w'));
    fireEvent.keyDown(window, { key: 'ArrowDown', altKey: true });
    await waitFor(() => expect(app.location()).toBe('/r/!fav'));

    fireEvent.click(screen.getByRole('button', { name: /Rooms/ }));
    expect(rowNames()).toEqual(['Garden', 'Workshop']);
    expect(JSON.parse(localStorage.getItem('hv_closed_nav_categories::@alice:hs.test')!)).toEqual(['home-rooms']);
  });

  it('opens the room menu from the keyboard and acts on it', async () => {
    const app = await renderList();
    fireEvent.keyDown(screen.getByRole('option', { name: /Boiler/ }), { key: 'F10', shiftKey: true });
    const menu = await screen.findByRole('menu');
    const labels = within(menu)
      .getAllByRole('menuitem')
      .map((item) => item.textContent);
    expect(labels).toEqual(['Mark as read', 'Add to Favourites', 'Move to section', 'Invite', 'Copy link', 'Settings', 'Notifications', 'Leave Room']);
    fireEvent.click(within(menu).getByRole('menuitem', { name: 'Add to Favourites' }));
    await waitFor(() => expect(app.core.callsTo('HalvorClient.setFavourite')).toHaveLength(1));
    expect(app.core.callsTo('HalvorClient.setFavourite')[0].args).toEqual(['!b', true]);
    // Boiler is in no section, so nothing is taken out of one first.
    expect(app.core.callsTo('HalvorClient.setRoomSection')).toHaveLength(0);
  });

  it('offers a direct chat only reading, notifications and leaving', async () => {
    const app = await renderWithClient(<RoomListPanel />, {
      rooms: [room('!dm', { name: null, isDirect: true, dmUserName: 'Mia', unreadNotifications: 2 })],
      path: '/dm/!dm',
    });
    fireEvent.contextMenu(await screen.findByRole('option', { name: /Mia/ }));
    const menu = await screen.findByRole('menu');
    expect(within(menu).getAllByRole('menuitem').map((item) => item.textContent)).toEqual([
      'Mark as read',
      'Notifications',
      'Leave DM',
    ]);
    fireEvent.click(within(menu).getByRole('menuitem', { name: 'Notifications' }));
    fireEvent.click(await screen.findByRole('menuitem', { name: 'Muted' }));
    await waitFor(() => expect(app.core.callsTo('HalvorClient.setRoomNotificationMode')[0]?.args).toEqual(['!dm', 'mute']));
    const row = screen.getByRole('option', { name: /Mia/ });
    expect(within(row).getByLabelText('Muted')).toBeTruthy();
    expect(row.classList.contains('hv-room-row-news')).toBe(false);
  });

  it('takes a room out of its section before making it a favourite, and says when that fails', async () => {
    const app = await renderList({
      'HalvorClient.setRoomSection': () => {
        throw '{"code":"sdk","message":"not implemented: HalvorClient.setRoomSection"}';
      },
    });
    fireEvent.contextMenu(screen.getByRole('option', { name: /Workshop/ }));
    fireEvent.click(await screen.findByRole('menuitem', { name: 'Add to Favourites' }));
    expect(
      await screen.findByText("Couldn't update sections: This isn't available in this version yet."),
    ).toBeTruthy();
    expect(app.core.callsTo('HalvorClient.setFavourite')).toHaveLength(0);
  });

  it('asks before leaving, and drops the room at once', async () => {
    const app = await renderList();
    fireEvent.contextMenu(screen.getByRole('option', { name: /Attic/ }));
    fireEvent.click(await screen.findByRole('menuitem', { name: 'Leave Room' }));
    expect(
      await screen.findByText('Leave "Attic"? You will need an invite to rejoin if this is a private room.'),
    ).toBeTruthy();
    fireEvent.click(within(screen.getByRole('dialog')).getByRole('button', { name: 'Leave Room' }));
    await waitFor(() => expect(rowNames()).not.toContain('Attic'));
    expect(app.core.callsTo('HalvorClient.leave')[0].args).toEqual(['!a']);
  });

  it('creates, renames and deletes sections from their menus', async () => {
    const app = await renderList({ 'HalvorClient.createRoomSection': () => 'x.new' });
    fireEvent.click(screen.getByRole('button', { name: 'Room list options' }));
    fireEvent.click(await screen.findByRole('menuitem', { name: 'New section' }));
    fireEvent.change(await screen.findByRole('textbox', { name: 'New section' }), { target: { value: '  Later  ' } });
    fireEvent.click(screen.getByRole('button', { name: 'OK' }));
    await waitFor(() => expect(app.core.callsTo('HalvorClient.createRoomSection')[0]?.args).toEqual(['Later', 'home-space']));

    const work = screen.getByText('Work').closest('.hv-category')!;
    fireEvent.click(within(work as HTMLElement).getByRole('button', { name: 'Section options' }));
    const items = within(await screen.findByRole('menu')).getAllByRole('menuitem');
    expect(items.map((item) => [item.textContent, item.getAttribute('aria-disabled')])).toEqual([
      ['Rename', null],
      ['Move up', null],
      ['Move down', 'true'],
      ['Delete section', null],
    ]);
    fireEvent.click(items[1]);
    await waitFor(() => expect(app.core.callsTo('HalvorClient.setRoomSectionOrder')[0]?.args).toEqual([['x.work', 'chats']]));

    fireEvent.click(within(work as HTMLElement).getByRole('button', { name: 'Section options' }));
    fireEvent.click(await screen.findByRole('menuitem', { name: 'Rename' }));
    fireEvent.change(await screen.findByRole('textbox', { name: 'Rename section' }), { target: { value: 'Projects' } });
    fireEvent.click(screen.getByRole('button', { name: 'OK' }));
    await waitFor(() => expect(app.core.callsTo('HalvorClient.renameRoomSection')[0]?.args).toEqual(['x.work', 'Projects']));

    fireEvent.click(within(work as HTMLElement).getByRole('button', { name: 'Section options' }));
    fireEvent.click(await screen.findByRole('menuitem', { name: 'Delete section' }));
    expect(await screen.findByText(/^The rooms in it go back to the normal room list\./)).toBeTruthy();
    fireEvent.click(within(screen.getByRole('dialog')).getByRole('button', { name: 'Delete section' }));
    await waitFor(() => expect(app.core.callsTo('HalvorClient.deleteRoomSection')[0]?.args).toEqual(['x.work']));
  });

  it('shows skeleton rows until the list has loaded', async () => {
    const app = await renderWithClient(<RoomListPanel />);
    const { roomsLoadedAtom } = await import('../state/rooms');
    act(() => app.store.set(roomsLoadedAtom, false));
    expect(screen.getByLabelText('Loading rooms')).toBeTruthy();
    act(() => app.store.set(roomsLoadedAtom, true));
    expect(screen.getByText('No rooms yet. Create one or join a space to get started.')).toBeTruthy();
  });
});

describe('call badges', () => {
  /** The user's call runs in `roomId`: a manager that only answers its state. */
  function callIn(app: Awaited<ReturnType<typeof renderWithClient>>, roomId: string) {
    const state = { ...INITIAL_CALL_STATE, roomId, phase: 'joined' };
    const manager = { subscribe: () => () => {}, getState: () => state, getController: () => null };
    act(() => app.store.set(callManagerAtom, manager as unknown as CallManager));
  }

  const callRooms = [
    room('!talk', { name: 'Talk', callParticipants: ['@bob:s.org'] }),
    room('!voice', { name: 'Voice', isVoice: true, callParticipants: ['@bob:s.org'] }),
    room('!quiet', { name: 'Quiet' }),
    room('!dm', { isDirect: true, dmUserName: 'Mia' }),
  ];

  it('offers "Join call" on a room with a call, not on a voice room, and keeps the own call listed when its category closes', async () => {
    const app = await renderWithClient(<RoomListPanel />, { rooms: callRooms });
    const badge = (name: string) => screen.getByRole('option', { name: new RegExp(name) }).querySelector('.hv-room-row-call');
    expect(badge('Talk')?.getAttribute('title')).toBe('Join call');
    expect(badge('Voice')).toBeNull();
    expect(badge('Quiet')).toBeNull();

    callIn(app, '!quiet');
    fireEvent.click(screen.getByRole('button', { name: /Rooms/ }));
    await waitFor(() => expect(rowNames()).toEqual(['Quiet']));
  });

  it('marks the tab behind which the own call runs in the narrow tab bar', async () => {
    const app = await renderWithClient(<MobileTabBar />, { rooms: callRooms });
    const tab = (name: string) => screen.getByRole('button', { name });
    expect(screen.queryAllByTestId('tab-call-badge')).toHaveLength(0);
    callIn(app, '!dm');
    await waitFor(() => expect(within(tab('Messages')).queryByTestId('tab-call-badge')).not.toBeNull());
    expect(tab('Messages').getAttribute('aria-description')).toBe('Call in progress');
    expect(within(tab('Home')).queryByTestId('tab-call-badge')).toBeNull();
    callIn(app, '!talk');
    await waitFor(() => expect(within(tab('Home')).queryByTestId('tab-call-badge')).not.toBeNull());
  });
});
