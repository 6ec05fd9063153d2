// @vitest-environment jsdom
import { fireEvent, render, screen, within } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';

import '../i18n/i18n';
import { RolesTab } from './RolesTab';
import { WidgetsTab } from './WidgetsTab';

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

describe('the widgets page', () => {
  it('adds web pages only and lists what the room has', async () => {
    const add = vi.fn(() => Promise.resolve());
    render(
      <WidgetsTab
        widgets={[{ id: 'w', kind: 'm.custom', name: 'Pad', url: 'https://pad.example' }]}
        mayModify
        add={add}
        remove={vi.fn()}
      />,
    );
    expect(screen.getByText('Pad')).toBeTruthy();
    fireEvent.change(screen.getByLabelText('Widget Name'), { target: { value: ' Board ' } });
    fireEvent.change(screen.getByLabelText('Web address'), { target: { value: 'javascript:alert(1)' } });
    const addButton = screen.getByRole('button', { name: 'Add Custom Widget' });
    expect(addButton).toHaveProperty('disabled', true);
    expect(screen.getByText('Widgets must be web pages (http or https).')).toBeTruthy();
    fireEvent.change(screen.getByLabelText('Web address'), { target: { value: 'https://board.example' } });
    fireEvent.click(addButton);
    await vi.waitFor(() => expect(add).toHaveBeenCalledWith('Board', 'https://board.example'));
  });
});
