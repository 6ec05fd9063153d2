// @vitest-environment jsdom
import { act, fireEvent, screen, waitFor } from '@testing-library/react';
import { afterEach, describe, expect, it, onTestFinished, vi } from 'vitest';

import { forgetLoadedValues } from '../settings/local_value';

import { renderWithClient } from '../room_list/test_harness';
import { SEARCH_DELAY_MS } from '../directory/ExploreModal';
import { CreateDialogs } from './CreateDialogs';
import { createDialogAtom, type CreateDialog } from './dialog_state';

/** Generous, for a machine busy with other work. */
const WAIT = { timeout: 10_000 };

async function open(dialog: CreateDialog, overrides = {}) {
  const app = await renderWithClient(<CreateDialogs />, { overrides });
  act(() => app.store.set(createDialogAtom, dialog));
  return app;
}

afterEach(() => {
  localStorage.clear();
  forgetLoadedValues();
});

describe('creation dialogs', () => {
  it('creates a public room unencrypted with its address, and opens it', async () => {
    const app = await open(
      { kind: 'createRoom', parentSpaceId: null, sectionTag: null },
      { 'HalvorClient.createRoom': () => '!new:hs.test' },
    );
    const create = await screen.findByRole('button', { name: 'Create' }, WAIT);
    expect((create as HTMLButtonElement).disabled).toBe(true);
    // The form shows once the server's room versions are known.
    fireEvent.change(await screen.findByLabelText('Room name', undefined, WAIT), { target: { value: ' Lighthouse ' } });
    expect(screen.getByRole('switch', { name: 'End-to-end encryption' }).getAttribute('aria-checked')).toBe('true');
    fireEvent.click(screen.getByText('Public Room'));
    expect(screen.queryByRole('switch', { name: 'End-to-end encryption' })).toBeNull();
    fireEvent.change(screen.getByLabelText('Room address (optional)'), { target: { value: '#light:hs.test' } });
    fireEvent.click(create);
    await waitFor(() => expect(app.location()).toBe(`/r/${encodeURIComponent('!new:hs.test')}`), WAIT);
    expect(app.core.callsTo('HalvorClient.createRoom')[0].args[0]).toMatchObject({
      name: 'Lighthouse',
      isPublic: true,
      encrypted: false,
      alias: 'light',
      access: null,
    });
    expect(app.store.get(createDialogAtom)).toBeNull();
  });

  it('says when a user does not take invites, with the id', async () => {
    await open(
      { kind: 'invite', roomId: '!r:hs.test' },
      {
        'HalvorClient.invite': () => {
          throw '{"code":"matrix","message":"blocked","errcode":"M_INVITE_BLOCKED"}';
        },
      },
    );
    const field = await screen.findByLabelText('User ID', undefined, WAIT);
    fireEvent.change(field, { target: { value: ' @bea:hs.test ' } });
    fireEvent.keyDown(field, { key: 'Enter' });
    expect(await screen.findByText("@bea:hs.test doesn't accept invites.", undefined, WAIT)).toBeTruthy();
  });

  it("names each dialog's own button in the list's hint", async () => {
    await open({ kind: 'startDm' }, { 'HalvorClient.searchUsers': () => [] });
    const field = await screen.findByLabelText('User ID', undefined, WAIT);
    fireEvent.change(field, { target: { value: 'bea' } });
    const hint = await screen.findByText(/then press/, undefined, WAIT);
    expect(hint.textContent).toBe('Click a user or type their ID above, then press Start Chat');
    expect(screen.getByRole('button', { name: 'Start Chat' })).toBeTruthy();
  });

  it('pages through the directory by its tokens', async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    onTestFinished(() => void vi.useRealTimers());
    const page = (id: string, next: string | null) => ({
      rooms: [{ id, name: id, memberCount: 1200, isSpace: false }],
      next,
    });
    const app = await open(
      { kind: 'explore' },
      {
        'HalvorClient.publicRoomsPage': (call: { args: unknown[] }) =>
          call.args[4] === 't2' ? page('!second', null) : page('!first', 't2'),
      },
    );
    await screen.findByText('!first', undefined, WAIT);
    expect(screen.getByText('1.2k')).toBeTruthy();
    expect((screen.getByRole('button', { name: 'Previous' }) as HTMLButtonElement).disabled).toBe(true);
    fireEvent.click(screen.getByRole('button', { name: 'Next' }));
    await screen.findByText('!second', undefined, WAIT);
    expect(await screen.findByText('Page 2', undefined, WAIT)).toBeTruthy();
    // The search field's pause after opening passes without taking the person back to page 1.
    act(() => void vi.advanceTimersByTime(SEARCH_DELAY_MS));
    expect(screen.getByText('Page 2')).toBeTruthy();
    expect((screen.getByRole('button', { name: 'Next' }) as HTMLButtonElement).disabled).toBe(true);
    expect(app.core.callsTo('HalvorClient.publicRoomsPage').map((call) => call.args)).toEqual([
      ['', null, null, 15, null],
      ['', null, null, 15, 't2'],
    ]);
  });
});
