// @vitest-environment jsdom
import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { fireEvent, render, screen, within } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';

import '../i18n/i18n';
import { EmojiPicker } from './EmojiPicker';

function renderPicker(onPick = vi.fn(), onClose = vi.fn()) {
  const view = render(
    <QueryClientProvider client={new QueryClient()}>
      <EmojiPicker roomId={null} onPick={onPick} onClose={onClose} />
    </QueryClientProvider>,
  );
  return { ...view, onPick, onClose };
}

const sectionTitles = () => screen.getAllByRole('heading', { level: 4 }).map((heading) => heading.textContent);

describe('the emoji picker', () => {
  it('starts with smileys, finds by search, and offers a pick as recently used at the next opening', async () => {
    const first = renderPicker();
    await screen.findByRole('region', { name: 'smileys & emotion' });
    expect(sectionTitles()[0]).toBe('smileys & emotion');
    expect(sectionTitles()).not.toContain('component');

    const search = screen.getByRole('searchbox', { name: 'Search emoji' });
    fireEvent.change(search, { target: { value: 'qqqzzz' } });
    expect(screen.getByText('No emoji found')).toBeTruthy();
    fireEvent.change(search, { target: { value: 'grinning' } });
    fireEvent.click(within(screen.getByRole('region', { name: 'smileys & emotion' })).getByRole('button', { name: 'grinning face' }));
    expect(first.onPick).toHaveBeenCalledWith('😀');
    expect(first.onClose).toHaveBeenCalled();
    first.unmount();

    renderPicker();
    await screen.findByRole('region', { name: 'smileys & emotion' });
    expect(sectionTitles()[0]).toBe('Recently used');
    expect(within(screen.getByRole('region', { name: 'Recently used' })).getAllByRole('button').map((button) => button.getAttribute('aria-label'))).toEqual(['grinning face']);
  });
});
