// @vitest-environment jsdom
import { fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';

import '../i18n/i18n';
import type { DesktopApi } from '../desktop/desktop_api';
import { deployedVersionOf } from './deployed_version';
import { UpdateButton } from './UpdateButton';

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
