// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';

import type { DesktopApi } from '../desktop/desktop_api';
import { DesktopPicker, type PickerChoice, type PickerEntry } from '../desktop/desktop_picker';
import '../i18n/i18n';
import { DesktopSourcePicker } from './DesktopSourcePicker';
import { SCREEN_AUDIO_KEY } from './screen_audio_preference';

const entry = (id: string, name: string): PickerEntry => ({
  id,
  name,
  display_id: '',
  thumbnail: { dataUrl: 'data:image/jpeg;base64,AA==' },
  appIcon: null,
});

const SOURCES = [entry('screen:0', 'Screen 1'), entry('window:7', 'Editor'), entry('window:9', 'Browser')];

/** A bridge whose source list the test answers by hand. */
function fakeBridge({ audio = true } = {}) {
  const picker = new DesktopPicker();
  const loads: { resolve: (entries: PickerEntry[]) => void; reject: (error: unknown) => void }[] = [];
  window.desktopAPI = {
    onOpenDesktopPicker: (opener) => picker.onOpen(opener),
    selectDesktopSource: (choice) => picker.answer(choice),
    screenShareAudioSupported: async () => audio,
    getDesktopSources: () => new Promise((resolve, reject) => loads.push({ resolve, reject })),
  } as Partial<DesktopApi> as DesktopApi;
  render(<DesktopSourcePicker />);
  let answer!: Promise<PickerChoice | null>;
  act(() => {
    answer = picker.open();
  });
  return { loads, answer };
}

afterEach(() => {
  cleanup();
  delete window.desktopAPI;
  localStorage.clear();
});

describe('the source picker dialog', () => {
  it('lists screens and windows on their tabs and shares the chosen window with sound', async () => {
    const { loads, answer } = fakeBridge();
    expect(screen.getByRole('status').textContent).toContain('Loading');
    await act(async () => loads[0].resolve(SOURCES));

    const options = () => screen.getAllByRole('option').map((option) => option.textContent);
    expect(options()).toEqual(['Screen 1']);
    fireEvent.click(screen.getByRole('tab', { name: 'Windows' }));
    expect(options()).toEqual(['Editor', 'Browser']);

    const share = screen.getByRole('button', { name: 'Share' }) as HTMLButtonElement;
    expect(share.disabled).toBe(true);
    fireEvent.click(screen.getByRole('option', { name: 'Browser' }));
    expect(share.disabled).toBe(false);
    expect(screen.getByRole('switch', { name: 'Share audio' }).getAttribute('aria-checked')).toBe('true');
    fireEvent.click(share);
    expect(await answer).toEqual({ id: 'window:9', name: 'Browser', audio: true });
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('answers null on Cancel, and remembers the sound switch for the next share', async () => {
    const { loads, answer } = fakeBridge();
    await act(async () => loads[0].resolve(SOURCES));
    fireEvent.click(screen.getByRole('switch', { name: 'Share audio' }));
    expect(localStorage.getItem(SCREEN_AUDIO_KEY)).toBe('false');
    fireEvent.click(screen.getByRole('button', { name: 'Cancel' }));
    expect(await answer).toBeNull();
  });

  it('shares at once on a double click, without sound when the shell has none, and hides the switch', async () => {
    const { loads, answer } = fakeBridge({ audio: false });
    await act(async () => loads[0].resolve(SOURCES));
    expect(screen.queryByRole('switch')).toBeNull();
    fireEvent.doubleClick(screen.getByRole('option', { name: 'Screen 1' }));
    expect(await answer).toEqual({ id: 'screen:0', name: 'Screen 1', audio: false });
  });

  it('says when listing failed and lists again on Retry; an empty tab says so', async () => {
    const { loads } = fakeBridge();
    await act(async () => loads[0].reject('cannot open display'));
    const alert = screen.getByRole('alert');
    expect(alert.textContent).toContain("The screens and windows couldn't be listed.");
    fireEvent.click(within(alert).getByRole('button', { name: 'Retry' }));
    await act(async () => loads[1].resolve([entry('screen:0', 'Screen 1')]));
    fireEvent.click(screen.getByRole('tab', { name: 'Windows' }));
    expect(screen.getByText(/No window can be shared/)).toBeTruthy();
  });

  it('moves between the tabs with the arrow keys and shares the selected entry with Enter', async () => {
    const { loads, answer } = fakeBridge();
    await act(async () => loads[0].resolve(SOURCES));
    fireEvent.keyDown(screen.getByRole('tab', { name: 'Screens' }), { key: 'ArrowRight' });
    expect(screen.getByRole('tab', { name: 'Windows' }).getAttribute('aria-selected')).toBe('true');
    const editor = screen.getByRole('option', { name: 'Editor' });
    fireEvent.click(editor);
    fireEvent.keyDown(editor, { key: 'Enter' });
    expect((await answer)?.id).toBe('window:7');
  });

  it('draws nothing without the bridge', () => {
    const { container } = render(<DesktopSourcePicker />);
    expect(container.innerHTML).toBe('');
  });
});
