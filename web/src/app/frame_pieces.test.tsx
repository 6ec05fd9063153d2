// @vitest-environment jsdom
import { fireEvent, render, renderHook, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';

import '../i18n/i18n';
import type { DesktopApi } from '../desktop/desktop_api';
import { CHUNK_RELOAD_KEY, reloadForFailedChunk } from './chunk_reload';
import { deployedVersionOf } from './deployed_version';
import { UpdateButton } from './UpdateButton';
import { useAppShortcuts } from './use_app_shortcuts';

afterEach(() => {
  delete window.desktopAPI;
  vi.unstubAllGlobals();
});

describe('the deployed version', () => {
  it.each([
    ['26.12.2\n', '26.12.2'],
    ['', null],
    ['<!doctype html><html>', null],
    ['version 2', null],
  ])('reads %j as %j', (answer, version) => {
    expect(deployedVersionOf(answer)).toBe(version);
  });
});

describe('the update button', () => {
  it('stays hidden without an update, shows when the shell reports one, and installs it', async () => {
    // The server answers every address with the page: no newer page.
    vi.stubGlobal('fetch', vi.fn(async () => new Response('<!doctype html>')));
    let announce: () => void = () => {};
    const installUpdate = vi.fn(async () => {});
    window.desktopAPI = {
      onUpdateDownloaded: (callback: () => void) => (announce = callback),
      installUpdate,
    } as unknown as DesktopApi;
    const { container } = render(<UpdateButton />);
    expect(container.textContent).toBe('');
    announce();
    fireEvent.click(await screen.findByRole('button', { name: 'Update Halvorsine' }));
    expect(installUpdate).toHaveBeenCalledOnce();
  });

  it('shows for a newer deployed page', async () => {
    vi.stubGlobal('fetch', vi.fn(async () => new Response('99.1.0')));
    render(<UpdateButton />);
    expect(await screen.findByRole('button', { name: 'Update Halvorsine' })).toBeTruthy();
  });
});

describe('reloading for a failed code chunk', () => {
  it('reloads once per page session, and never without session storage', () => {
    const stored = new Map<string, string>();
    const storage = { getItem: (key: string) => stored.get(key) ?? null, setItem: (key: string, value: string) => void stored.set(key, value) };
    const reload = vi.fn();
    expect(reloadForFailedChunk(storage, reload)).toBe(true);
    expect(stored.get(CHUNK_RELOAD_KEY)).toBe('1');
    expect(reloadForFailedChunk(storage, reload)).toBe(false);
    expect(reload).toHaveBeenCalledOnce();
    const refusing = {
      getItem: () => {
        throw new DOMException('denied', 'SecurityError');
      },
      setItem: () => {},
    };
    expect(reloadForFailedChunk(refusing, reload)).toBe(false);
    expect(reload).toHaveBeenCalledOnce();
  });
});

describe('the application shortcuts', () => {
  it('open the key-binding settings and the space dialog, and leave the inbox alone in a field', () => {
    const actions = { openSearch: vi.fn(), toggleInbox: vi.fn(), openKeybindSettings: vi.fn(), createOrJoinSpace: vi.fn() };
    renderHook(() => useAppShortcuts(actions));
    const press = (init: KeyboardEventInit, target: EventTarget = window) =>
      target.dispatchEvent(new KeyboardEvent('keydown', { bubbles: true, cancelable: true, ...init }));
    press({ key: '/', ctrlKey: true });
    press({ key: 'N', ctrlKey: true, shiftKey: true });
    press({ key: 'N', ctrlKey: true, shiftKey: true, altKey: true });
    const field = document.body.appendChild(document.createElement('input'));
    press({ key: 'i', ctrlKey: true }, field);
    press({ key: 'i', ctrlKey: true });
    field.remove();
    expect(actions.openKeybindSettings).toHaveBeenCalledOnce();
    expect(actions.createOrJoinSpace).toHaveBeenCalledOnce();
    expect(actions.toggleInbox).toHaveBeenCalledOnce();
    expect(actions.openSearch).not.toHaveBeenCalled();
  });
});
