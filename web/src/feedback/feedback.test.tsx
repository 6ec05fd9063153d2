// @vitest-environment jsdom
import { act, fireEvent, render, screen } from '@testing-library/react';
import { createStore, Provider } from 'jotai';
import { afterEach, describe, expect, it, vi } from 'vitest';

import '../i18n/i18n';
import { ConfirmDialog } from './ConfirmDialog';
import { errorText } from './error_text';
import { PromptDialog } from './PromptDialog';
import { addToast, type Toast } from './toast_list';
import { ToastStackView } from './ToastStack';
import { useConfirm, usePrompt } from './use_feedback';
import type { ConfirmOptions, PromptOptions } from './feedback_state';

afterEach(() => vi.useRealTimers());

function toast(message: string, type: Toast['type'] = 'error', id = message): Toast {
  return { id, message, type, duration: 4_000 };
}

describe('the toast list', () => {
  it('shows the same failure once while its toast is up', () => {
    const once = addToast([], toast('Failed to send: timed out'));
    const twice = addToast(once, toast('Failed to send: timed out', 'error', 'second'));
    expect(twice.map((t) => t.id)).toEqual(['Failed to send: timed out']);
    expect(addToast(once, toast('Failed to send: timed out', 'info', 'other'))).toHaveLength(2);
  });

  it('keeps the newest five of a burst of seven', () => {
    let list: Toast[] = [];
    for (let i = 1; i <= 7; i++) list = addToast(list, toast(`t${i}`));
    expect(list.map((t) => t.message)).toEqual(['t3', 't4', 't5', 't6', 't7']);
  });
});

describe('a toast', () => {
  it('waits while hovered and then shows for the rest of its time', () => {
    vi.useFakeTimers();
    const dismissed = vi.fn();
    render(<ToastStackView toasts={[toast('Saved', 'success')]} onDismiss={dismissed} />);
    const shown = screen.getByText('Saved').closest('.hv-toast')!;
    act(() => vi.advanceTimersByTime(1_000));
    fireEvent.pointerEnter(shown);
    act(() => vi.advanceTimersByTime(10_000));
    expect(dismissed).not.toHaveBeenCalled();
    fireEvent.pointerLeave(shown);
    act(() => vi.advanceTimersByTime(2_999));
    expect(dismissed).not.toHaveBeenCalled();
    act(() => vi.advanceTimersByTime(1));
    expect(dismissed).toHaveBeenCalledWith('Saved');
  });

  it('with an action runs it and goes away', () => {
    const action = vi.fn();
    const dismissed = vi.fn();
    render(
      <ToastStackView toasts={[{ ...toast('New version'), onClick: action, actionLabel: 'Reload' }]} onDismiss={dismissed} />,
    );
    fireEvent.click(screen.getByRole('button', { name: /New version/ }));
    expect(action).toHaveBeenCalledOnce();
    expect(dismissed).toHaveBeenCalledWith('New version');
  });
});

/** Renders the page's dialogs and hands out the asking functions. */
function withDialogs() {
  const store = createStore();
  let confirm!: (options: ConfirmOptions) => Promise<boolean>;
  let prompt!: (options: PromptOptions) => Promise<string | null>;
  function Asker() {
    confirm = useConfirm();
    prompt = usePrompt();
    return null;
  }
  render(
    <Provider store={store}>
      <Asker />
      <ConfirmDialog />
      <PromptDialog />
    </Provider>,
  );
  return { confirm: (o: ConfirmOptions) => confirm(o), prompt: (o: PromptOptions) => prompt(o) };
}

describe('the confirmation dialog', () => {
  const ask = { title: 'Leave room?', message: 'You can rejoin later.' };

  it.each([
    { name: 'confirm', act: () => fireEvent.click(screen.getByRole('button', { name: 'Confirm' })), expected: true },
    { name: 'cancel', act: () => fireEvent.click(screen.getByRole('button', { name: 'Cancel' })), expected: false },
    { name: 'the close button', act: () => fireEvent.click(screen.getByRole('button', { name: 'Close' })), expected: false },
    { name: 'Escape', act: () => fireEvent.keyDown(screen.getByRole('dialog'), { key: 'Escape' }), expected: false },
    { name: 'Enter', act: () => fireEvent.keyDown(screen.getByRole('dialog'), { key: 'Enter' }), expected: true },
  ])('answers $expected for $name', async ({ act: answer, expected }) => {
    const { confirm } = withDialogs();
    let answered!: Promise<boolean>;
    act(() => {
      answered = confirm(ask);
    });
    expect(screen.getByText('You can rejoin later.')).toBeTruthy();
    act(answer);
    await expect(answered).resolves.toBe(expected);
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('as an alert shows only OK and answers true', async () => {
    const { confirm } = withDialogs();
    let answered!: Promise<boolean>;
    act(() => {
      answered = confirm({ ...ask, alert: true });
    });
    expect(screen.queryByRole('button', { name: 'Cancel' })).toBeNull();
    act(() => fireEvent.click(screen.getByRole('button', { name: 'OK' })));
    await expect(answered).resolves.toBe(true);
  });

  it('uses its own labels and styles', () => {
    const { confirm } = withDialogs();
    act(() => {
      void confirm({ ...ask, danger: true, confirmLabel: 'Leave', cancelLabel: 'Stay' });
    });
    expect(screen.getByRole('button', { name: 'Leave' }).className).toContain('hv-button-danger');
    expect(screen.getByRole('button', { name: 'Stay' }).className).toContain('hv-button-secondary');
  });
});

describe('the prompt dialog', () => {
  it('answers the text as typed, on Enter or OK', async () => {
    const { prompt } = withDialogs();
    let answered!: Promise<string | null>;
    act(() => {
      answered = prompt({ title: 'Reason', defaultValue: 'spam' });
    });
    const field = screen.getByRole('textbox', { name: 'Reason' }) as HTMLInputElement;
    expect(field.value).toBe('spam');
    fireEvent.change(field, { target: { value: ' too loud ' } });
    act(() => fireEvent.keyDown(field, { key: 'Enter' }));
    await expect(answered).resolves.toBe(' too loud ');
  });

  it('answers null when cancelled, and opens again with the default value', async () => {
    const { prompt } = withDialogs();
    let answered!: Promise<string | null>;
    act(() => {
      answered = prompt({ title: 'Reason', defaultValue: 'spam' });
    });
    fireEvent.change(screen.getByRole('textbox'), { target: { value: 'changed' } });
    act(() => fireEvent.click(screen.getByRole('button', { name: 'Cancel' })));
    await expect(answered).resolves.toBeNull();
    act(() => {
      answered = prompt({ title: 'Reason', defaultValue: 'spam' });
    });
    expect((screen.getByRole('textbox') as HTMLInputElement).value).toBe('spam');
    act(() => fireEvent.click(screen.getByRole('button', { name: 'OK' })));
    await expect(answered).resolves.toBe('spam');
  });
});

describe('errorText', () => {
  it.each([
    { failure: new Error('timed out'), expected: 'timed out' },
    { failure: 'plain text', expected: 'plain text' },
    { failure: { error: 'Forbidden', errcode: 'M_FORBIDDEN' }, expected: 'Forbidden' },
    { failure: { errcode: 'M_LIMIT_EXCEEDED' }, expected: 'M_LIMIT_EXCEEDED' },
    { failure: { message: 42 }, expected: 'An unknown error occurred' },
    { failure: null, expected: 'An unknown error occurred' },
  ])('of $failure is "$expected"', ({ failure, expected }) => {
    expect(errorText(failure)).toBe(expected);
  });
});
