// @vitest-environment jsdom
import { fireEvent, render, screen, within } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';

import '../i18n/i18n';
import { RolesTab } from './RolesTab';
import { forgetLoadedValues } from '../settings/local_value';
import { MembersTab } from './MembersTab';
import { WidgetEditorModal } from './WidgetEditorModal';

function chooseLevel(rowKey: string, label: string) {
  const row = document.querySelector(`[data-power-row="${rowKey}"]`) as HTMLElement;
  fireEvent.click(within(row).getByRole('button'));
  fireEvent.click(screen.getByRole('option', { name: label }));
}

describe('the roles page', () => {
  const content = { users: { '@me:x': 50 }, events_default: 0, state_default: 50 };

  it('keeps Save off for a change above the own level and sends only what changed', async () => {
    const save = vi.fn(() => Promise.resolve());
    render(<RolesTab isSpace={false} content={content} ownLevel={50} mayChange save={save} />);
    const saveButton = screen.getByRole('button', { name: 'Save' });
    expect(saveButton).toHaveProperty('disabled', true);

    chooseLevel('m.room.message', 'Admin');
    expect(saveButton).toHaveProperty('disabled', true);

    chooseLevel('m.room.message', 'Moderator');
    expect(saveButton).toHaveProperty('disabled', false);
    fireEvent.click(saveButton);
    await vi.waitFor(() => expect(save).toHaveBeenCalledTimes(1));
    expect(save).toHaveBeenCalledWith({ ...content, events: { 'm.room.message': 50 } });
  });

  it('offers no changes without the permission', () => {
    render(<RolesTab isSpace content={content} ownLevel={0} mayChange={false} save={vi.fn()} />);
    expect(screen.queryByRole('button', { name: 'Save' })).toBeNull();
    expect(screen.getByText('You cannot change the permissions of this room.')).toBeTruthy();
    expect(document.querySelector('[data-power-row="m.space.child"]')).not.toBeNull();
  });
});

describe('the widget editor', () => {
  it('saves the edited entry through the state writer and refuses what is not an object', async () => {
    const save = vi.fn(() => Promise.resolve());
    const text = JSON.stringify({ w1: { content: { type: 'm.custom', url: 'pad.example/', name: 'Pad' } } });
    render(<WidgetEditorModal stateKey="w1" initialName="Pad" initialText={text} save={save} onClose={vi.fn()} />);
    const saveButton = screen.getByRole('button', { name: 'Save' });
    const json = screen.getByLabelText('Widget Data (JSON)');
    expect(screen.getByText('Valid JSON')).toBeTruthy();

    fireEvent.change(json, { target: { value: '[]' } });
    expect(screen.getByText('Must be a JSON object { ... }')).toBeTruthy();
    expect(saveButton).toHaveProperty('disabled', true);

    fireEvent.change(json, { target: { value: text } });
    fireEvent.change(screen.getByLabelText('Widget Name'), { target: { value: ' Board ' } });
    fireEvent.click(saveButton);
    await vi.waitFor(() =>
      expect(save).toHaveBeenCalledWith('w1', { type: 'm.custom', url: 'https://pad.example', name: 'Board' }),
    );
  });
});

describe('the members page', () => {
  const joined = [
    { userId: '@bea:hs', displayName: 'Bea', powerLevel: 0, isInvite: false },
    { userId: '@ann:hs', displayName: 'Ann', powerLevel: 50, isInvite: false },
    { userId: '@cid:hs', displayName: 'Cid', powerLevel: 50, isInvite: false },
  ];
  const levels: Record<string, number> = { '@bea:hs': 0, '@ann:hs': 50, '@cid:hs': 50 };
  const names = () => [...document.querySelectorAll('.hv-rs-member .hv-rs-member-name')].map((node) => node.textContent);

  it('filters by role and keeps the chosen order', () => {
    localStorage.clear();
    forgetLoadedValues();
    const props = {
      memberCount: 3,
      joined,
      levelOf: (userId: string) => levels[userId],
      knocking: null,
      banned: null,
      mayAnswerKnocks: false,
      mayUnban: () => false,
      actions: { accept: vi.fn(), reject: vi.fn(), unban: vi.fn() },
    };
    const view = render(<MembersTab {...props} />);
    expect(names()).toEqual(['Ann', 'Cid', 'Bea']);

    fireEvent.click(screen.getByRole('button', { name: /Order/ }));
    fireEvent.click(screen.getByRole('option', { name: 'Z to A' }));
    expect(names()).toEqual(['Cid', 'Ann', 'Bea']);
    expect(JSON.parse(localStorage.getItem('hv_members_panel')!)).toEqual({ sort: 'desc' });

    fireEvent.click(screen.getByRole('button', { name: /Role/ }));
    expect(screen.getAllByRole('option').map((option) => option.textContent)).toEqual(['All roles', 'Moderator', 'Member']);
    fireEvent.click(screen.getByRole('option', { name: 'Member' }));
    expect(names()).toEqual(['Bea']);

    view.unmount();
    render(<MembersTab {...props} />);
    expect(names()).toEqual(['Cid', 'Ann', 'Bea']);
  });
});
