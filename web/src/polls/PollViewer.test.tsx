// @vitest-environment jsdom
import { fireEvent, render, screen } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';

import '../i18n/i18n';
import type { PollView } from '../timeline/entry_types';
import { PollViewer } from './PollViewer';

const poll = (change: Partial<PollView> = {}): PollView => ({
  question: 'Lunch?',
  undisclosed: false,
  maxSelections: 1,
  answers: [
    { id: 'p', text: 'Pizza', votes: 2 },
    { id: 's', text: 'Soup', votes: 1 },
  ],
  myVotes: ['p'],
  totalVotes: 3,
  ended: false,
  ...change,
});

const footer = () => screen.getByTestId('poll-footer').textContent;

describe('PollViewer', () => {
  it('shows the results of an open poll with the own vote marked', () => {
    render(<PollViewer poll={poll()} onVote={vi.fn()} />);
    expect(screen.getByRole('radio', { name: /Pizza/ }).getAttribute('aria-checked')).toBe('true');
    expect(screen.getByText('2 votes | 67%')).toBeTruthy();
    expect(screen.getByText('1 vote | 33%')).toBeTruthy();
    expect(footer()).toBe('3 votes');
  });

  it('hides the results of an open closed poll until it ends', () => {
    const { rerender } = render(<PollViewer poll={poll({ undisclosed: true })} onVote={vi.fn()} />);
    expect(screen.queryByText(/67%/)).toBeNull();
    expect(footer()).toBe('3 votes | Results hidden until poll ends');
    rerender(<PollViewer poll={poll({ undisclosed: true, ended: true })} onVote={vi.fn()} />);
    expect(screen.getByText('2 votes | 67%')).toBeTruthy();
    expect(footer()).toBe('3 votes | Ended');
    expect(screen.queryByRole('radio')).toBeNull();
  });

  it('votes with a click or a key, one request at a time, and not once the poll has ended', async () => {
    let finish = () => {};
    const onVote = vi.fn(() => new Promise<void>((resolve) => (finish = resolve)));
    const { rerender } = render(<PollViewer poll={poll({ myVotes: [] })} onVote={onVote} />);
    fireEvent.click(screen.getByRole('radio', { name: /Soup/ }));
    fireEvent.keyDown(screen.getByRole('radio', { name: /Pizza/ }), { key: 'Enter' });
    expect(onVote.mock.calls).toEqual([['s']]);
    finish();
    await vi.waitFor(() => {
      fireEvent.keyDown(screen.getByRole('radio', { name: /Pizza/ }), { key: ' ' });
      expect(onVote.mock.calls).toEqual([['s'], ['p']]);
    });
    rerender(<PollViewer poll={poll({ ended: true })} onVote={onVote} />);
    fireEvent.click(screen.getByText('Soup'));
    expect(onVote).toHaveBeenCalledTimes(2);
  });

  it('says when a poll has no options', () => {
    render(<PollViewer poll={poll({ answers: [], totalVotes: 0 })} />);
    expect(screen.getByText('No options')).toBeTruthy();
    expect(footer()).toBe('0 votes');
  });
});
