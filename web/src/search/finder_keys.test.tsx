// @vitest-environment jsdom
import { fireEvent, render, screen } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';

import '../i18n/i18n';
import { GlobalSearchView } from './GlobalSearchView';
import { RoomSwitcherView } from './RoomSwitcherView';
import { testTarget } from '../spaces/test_fixtures';
import type { SwitchTarget } from './switch_targets';

const target = (name: string, extra: Partial<SwitchTarget> = {}) => testTarget(`!${name}:s`, 'room', { name, ...extra });

const highlighted = () => screen.getAllByRole('option').find((option) => option.getAttribute('aria-selected') === 'true')?.textContent;

describe('the global search keys', () => {
  function open(targets: SwitchTarget[]) {
    const onRun = vi.fn();
    const onClose = vi.fn();
    render(
      <GlobalSearchView
        open
        targets={targets}
        spaceNameOf={(id) => (id === '!lobby:s' ? 'Team' : null)}
        provider={null}
        openRoomName={null}
        anchor={null}
        onRun={onRun}
        onClose={onClose}
      />,
    );
    return { onRun, onClose, input: screen.getByRole('combobox') };
  }

  it('moves over all rows held at both ends, runs the highlighted one on Enter and closes first', () => {
    const { onRun, onClose, input } = open([target('lobby', { unread: 150, highlight: true }), target('random')]);
    expect(document.activeElement).toBe(input);
    expect(highlighted()).toBe('Home');
    fireEvent.keyDown(input, { key: 'ArrowUp' });
    expect(highlighted()).toBe('Home');
    for (let i = 0; i < 10; i++) fireEvent.keyDown(input, { key: 'ArrowDown' });
    expect(highlighted()).toBe('random');
    fireEvent.keyDown(input, { key: 'ArrowUp' });
    expect(highlighted()).toBe('lobby · Team99+');
    fireEvent.keyDown(input, { key: 'Enter' });
    expect(onClose).toHaveBeenCalledOnce();
    expect(onRun).toHaveBeenCalledWith({ type: 'target', target: expect.objectContaining({ name: 'lobby' }) }, '');
  });

  it('starts a new query at the first row, marks the query, and closes on Escape', () => {
    const { onRun, onClose, input } = open([target('alpha'), target('beta'), target('alphabet')]);
    fireEvent.keyDown(input, { key: 'ArrowDown' });
    fireEvent.change(input, { target: { value: 'ALPHA' } });
    expect(highlighted()).toBe('alpha');
    expect([...document.querySelectorAll('mark')].map((mark) => mark.textContent)).toEqual(['alpha', 'alpha']);
    fireEvent.keyDown(input, { key: 'Escape' });
    expect(onClose).toHaveBeenCalledOnce();
    expect(onRun).not.toHaveBeenCalled();
  });

  it('runs every place, Explore and User Settings included, and closes', () => {
    const { onRun, onClose, input } = open([]);
    expect(screen.getAllByRole('option').filter((option) => option.getAttribute('aria-disabled') === 'true')).toEqual([]);
    fireEvent.keyDown(input, { key: 'ArrowDown' });
    fireEvent.keyDown(input, { key: 'ArrowDown' });
    fireEvent.keyDown(input, { key: 'ArrowDown' });
    fireEvent.keyDown(input, { key: 'Enter' });
    expect(onRun).toHaveBeenCalledWith({ type: 'place', place: 'settings' }, '');
    expect(onClose).toHaveBeenCalled();
  });
});

describe('the room picker keys', () => {
  function open(busyId: string | null = null) {
    const onChoose = vi.fn();
    const onClose = vi.fn();
    render(
      <RoomSwitcherView
        open
        title="Add existing room"
        placeholder="Search rooms..."
        candidates={[target('gamma'), target('alpha'), target('beta')]}
        order="name"
        busyId={busyId}
        emptyText="empty"
        noResultsText="no results"
        onChoose={onChoose}
        onClose={onClose}
      />,
    );
    return { onChoose, onClose, input: screen.getByPlaceholderText('Search rooms...') };
  }

  it('lists by name, moves with the arrows, chooses with Enter and closes with Escape', () => {
    const { onChoose, onClose, input } = open();
    expect(screen.getAllByRole('option').map((option) => option.textContent)).toEqual(['alpha', 'beta', 'gamma']);
    fireEvent.keyDown(input, { key: 'ArrowDown' });
    fireEvent.keyDown(input, { key: 'ArrowDown' });
    fireEvent.keyDown(input, { key: 'ArrowDown' });
    fireEvent.keyDown(input, { key: 'Enter' });
    expect(onChoose).toHaveBeenCalledWith(expect.objectContaining({ name: 'gamma' }));
    fireEvent.keyDown(input, { key: 'Escape' });
    expect(onClose).toHaveBeenCalledOnce();
  });

  it('says when the query leaves nothing, and ignores choices while one is carried out', () => {
    const { onChoose, input } = open('!beta:s');
    fireEvent.keyDown(input, { key: 'Enter' });
    fireEvent.click(screen.getAllByRole('option')[2]);
    expect(onChoose).not.toHaveBeenCalled();
    fireEvent.change(input, { target: { value: 'zzz' } });
    expect(screen.getByText('no results')).toBeTruthy();
  });
});
