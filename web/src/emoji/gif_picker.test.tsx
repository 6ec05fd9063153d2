// @vitest-environment jsdom
import { fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';

import '../i18n/i18n';
import { GIF_CONSENT_KEY, GifPicker } from './GifPicker';

describe('the GIF tab', () => {
  afterEach(() => {
    localStorage.clear();
    vi.unstubAllGlobals();
  });

  it('says the service is not configured when the build names none, and asks nothing', () => {
    const fetch = vi.fn();
    vi.stubGlobal('fetch', fetch);
    render(<GifPicker service={null} onPick={() => undefined} />);
    expect(screen.getByText("GIF search isn't set up in this version of Halvorsine.")).toBeTruthy();
    expect(screen.queryByRole('button', { name: 'Enable GIF search' })).toBeNull();
    expect(fetch).not.toHaveBeenCalled();
  });

  it('asks for consent before the first search and remembers it', async () => {
    const fetch = vi.fn(() => Promise.resolve(new Response(JSON.stringify({ data: [] }))));
    vi.stubGlobal('fetch', fetch);
    render(<GifPicker service={{ base: 'http://127.0.0.1:9/v1/gifs', apiKey: 'k' }} onPick={() => undefined} />);
    expect(screen.getByText('Before you search GIFs')).toBeTruthy();
    expect(fetch).not.toHaveBeenCalled();
    fireEvent.click(screen.getByRole('button', { name: 'Enable GIF search' }));
    expect(localStorage.getItem(GIF_CONSENT_KEY)).toBe('1');
    expect(await screen.findByText('Search for GIFs')).toBeTruthy();
    expect(String((fetch.mock.calls[0] as unknown[])[0])).toBe('http://127.0.0.1:9/v1/gifs/trending?api_key=k&limit=30');
    expect(screen.getByText('Powered by GIPHY')).toBeTruthy();
  });
});
