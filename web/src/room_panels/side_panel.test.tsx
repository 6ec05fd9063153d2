// @vitest-environment jsdom
import { act, fireEvent, screen } from '@testing-library/react';
import { describe, expect, it } from 'vitest';

import { createDialogAtom } from '../create/dialog_state';
import type { RoomDetails } from '../hooks/live_values';
import { renderWithClient } from '../room_list/test_harness';
import { sidePanelAtom } from './panel_state';
import { SidePanel } from './SidePanel';

const ROOM = '!r:x';

function details(): RoomDetails {
  return {
    id: ROOM,
    name: 'Room',
    topic: null,
    avatarUrl: null,
    isSpace: false,
    isDirect: false,
    isEncrypted: false,
    memberCount: 1,
    pinnedEventIds: [],
    permissions: { pin: true, redactOthers: true, invite: true, changeTopic: true, changeName: true },
  };
}

describe('the members panel', () => {
  it('opens the invite dialog for the room from its invite button', async () => {
    const app = await renderWithClient(<SidePanel roomId={ROOM} details={details()} areaWidth={1280} />, {
      overrides: { 'HalvorClient.members': () => [] },
    });
    act(() => app.store.set(sidePanelAtom, { kind: 'members' }));
    fireEvent.click(await screen.findByRole('button', { name: 'Invite' }));
    expect(app.store.get(createDialogAtom)).toEqual({ kind: 'invite', roomId: ROOM });
  });
});
