// @vitest-environment jsdom
import { act, fireEvent, render, screen } from '@testing-library/react';
import { createStore, Provider } from 'jotai';
import { useState } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';

import '../i18n/i18n';
import { AvatarView } from './Avatar';
import { Button } from './Button';
import { ContextMenuHost } from './ContextMenu';
import { CopyButton } from './CopyButton';
import { AUTOFOCUS_ATTRIBUTE, Dialog } from './Dialog';
import { Input } from './Input';
import { ReportMessageModal } from './ReportMessageModal';
import { contextMenuAtom, nextItem, previousItem, type MenuItem } from './menu_items';
import { Select } from './Select';
import { Tooltip } from './Tooltip';

afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe('the dialog shell', () => {
  it('closes on Escape and on a backdrop click, not on a click inside', () => {
    const onClose = vi.fn();
    render(
      <Dialog open onClose={onClose} title="Title">
        <p>Body</p>
      </Dialog>,
    );
    const dialog = screen.getByRole('dialog', { name: 'Title' });
    fireEvent.pointerDown(screen.getByText('Body'));
    fireEvent.click(screen.getByText('Body'));
    expect(onClose).not.toHaveBeenCalled();
    fireEvent.keyDown(dialog, { key: 'Escape' });
    const backdrop = dialog.parentElement!;
    fireEvent.pointerDown(backdrop);
    fireEvent.click(backdrop);
    expect(onClose).toHaveBeenCalledTimes(2);
    expect(document.body.style.overflow).toBe('hidden');
  });

  it.each([
    { name: 'a text field', field: <input aria-label="f" {...{ [AUTOFOCUS_ATTRIBUTE]: true }} />, focused: true },
    { name: 'a read-only field', field: <input aria-label="f" readOnly {...{ [AUTOFOCUS_ATTRIBUTE]: true }} />, focused: false },
    { name: 'a button', field: <button aria-label="f" {...{ [AUTOFOCUS_ATTRIBUTE]: true }} />, focused: false },
  ])('gives the focus to $name only when it takes typing', ({ field, focused }) => {
    render(<Dialog open label="D">{field}</Dialog>);
    expect(document.activeElement === screen.getByLabelText('f')).toBe(focused);
    expect(screen.getByRole('dialog').contains(document.activeElement)).toBe(true);
  });
});

describe('the select box', () => {
  function Chooser() {
    const [value, setValue] = useState('a');
    return (
      <Select
        label="Letter"
        value={value}
        onChange={setValue}
        options={[
          { value: 'a', label: 'Alpha' },
          { value: 'b', label: 'Bravo', disabled: true },
          { value: 'c', label: 'Charlie' },
        ]}
      />
    );
  }

  it('moves over the enabled options, wrapping, and chooses with Enter', async () => {
    vi.spyOn(window, 'requestAnimationFrame').mockImplementation((run) => {
      run(0);
      return 0;
    });
    render(<Chooser />);
    const button = screen.getByRole('button', { name: 'Letter' });
    fireEvent.keyDown(button, { key: 'ArrowDown' });
    const list = await screen.findByRole('listbox');
    const highlighted = () => list.querySelector('.hv-select-option-highlighted')?.textContent;
    expect(highlighted()).toBe('Alpha');
    fireEvent.keyDown(list, { key: 'ArrowDown' });
    expect(highlighted()).toBe('Charlie');
    fireEvent.keyDown(list, { key: 'ArrowDown' });
    expect(highlighted()).toBe('Alpha');
    fireEvent.keyDown(list, { key: 'End' });
    fireEvent.keyDown(list, { key: 'Enter' });
    expect(screen.queryByRole('listbox')).toBeNull();
    expect(button.textContent).toBe('Charlie');
    expect(document.activeElement).toBe(button);
  });
});

describe('the context menu', () => {
  const items = (log: string[]): MenuItem[] => [
    { label: 'Reply', onClick: () => log.push('reply') },
    { divider: true },
    { label: 'Pin', disabled: true },
    { label: 'React', keepOpen: true, onClick: (menu) => log.push(`react in ${menu.className}`) },
  ];

  it('walks its items: Down stops at the last, Up from the first goes to the last', () => {
    const list = items([]);
    expect(nextItem(list, null)).toBe(0);
    expect(nextItem(list, 0)).toBe(3);
    expect(nextItem(list, 3)).toBe(3);
    expect(previousItem(list, 3)).toBe(0);
    expect(previousItem(list, 0)).toBe(3);
  });

  function openMenu(list: MenuItem[]) {
    const store = createStore();
    render(
      <Provider store={store}>
        <div data-emoji-picker="" data-testid="picker" />
        <p>outside</p>
        <ContextMenuHost />
      </Provider>,
    );
    act(() => store.set(contextMenuAtom, { items: list, anchor: { x: 10, y: 10, width: 0, height: 0 }, placement: 'bottom-start' }));
    return store;
  }

  it('closes when an item is chosen, then runs it; a keep-open item leaves it open', () => {
    const log: string[] = [];
    const store = openMenu(items(log));
    fireEvent.click(screen.getByRole('menuitem', { name: 'React' }));
    expect(store.get(contextMenuAtom)).not.toBeNull();
    fireEvent.click(screen.getByRole('menuitem', { name: 'Reply' }));
    expect(store.get(contextMenuAtom)).toBeNull();
    expect(log).toEqual(['react in hv-menu-root', 'reply']);
  });

  it.each([
    { name: 'Escape', close: true, act: () => fireEvent.keyDown(screen.getByRole('menu'), { key: 'Escape' }) },
    { name: 'a press outside', close: true, act: () => fireEvent.pointerDown(screen.getByText('outside')) },
    { name: 'a right click outside', close: true, act: () => fireEvent.contextMenu(screen.getByText('outside')) },
    { name: 'the window losing focus', close: true, act: () => fireEvent.blur(window) },
    { name: 'a press in the emoji picker', close: false, act: () => fireEvent.pointerDown(screen.getByTestId('picker')) },
    { name: 'a press inside', close: false, act: () => fireEvent.pointerDown(screen.getByRole('menuitem', { name: 'Reply' })) },
  ])('closes on $name: $close', ({ close, act: happen }) => {
    const store = openMenu(items([]));
    happen();
    expect(store.get(contextMenuAtom) === null).toBe(close);
  });

  it('opens a submenu with Right and goes back with Left', () => {
    const chosen: string[] = [];
    openMenu([{ label: 'Move to', submenu: [{ label: 'Work', onClick: () => chosen.push('work') }] }]);
    const menu = screen.getByRole('menu');
    fireEvent.keyDown(menu, { key: 'ArrowDown' });
    fireEvent.keyDown(screen.getByRole('menuitem', { name: 'Move to' }), { key: 'ArrowRight' });
    const work = screen.getByRole('menuitem', { name: 'Work' });
    expect(document.activeElement).toBe(work);
    fireEvent.keyDown(work, { key: 'ArrowLeft' });
    expect(screen.queryByRole('menuitem', { name: 'Work' })).toBeNull();
    expect(document.activeElement).toBe(screen.getByRole('menuitem', { name: 'Move to' }));
  });
});

describe('the tooltip', () => {
  it('shows after its delay, and after a press only once the pointer was away over 250 ms', () => {
    vi.useFakeTimers();
    let clock = 0;
    vi.spyOn(performance, 'now').mockImplementation(() => clock);
    render(
      <Tooltip content="Mute" delay={300}>
        <button>icon</button>
      </Tooltip>,
    );
    const target = screen.getByRole('button');
    fireEvent.pointerEnter(target);
    act(() => vi.advanceTimersByTime(299));
    expect(screen.queryByRole('tooltip')).toBeNull();
    act(() => vi.advanceTimersByTime(1));
    expect(screen.getByRole('tooltip').textContent).toContain('Mute');

    fireEvent.pointerDown(target);
    expect(screen.queryByRole('tooltip')).toBeNull();
    fireEvent.pointerLeave(target);
    clock += 200;
    fireEvent.pointerEnter(target);
    act(() => vi.advanceTimersByTime(400));
    expect(screen.queryByRole('tooltip')).toBeNull();
    fireEvent.pointerLeave(target);
    clock += 300;
    fireEvent.pointerEnter(target);
    act(() => vi.advanceTimersByTime(300));
    expect(screen.getByRole('tooltip')).toBeTruthy();
  });

  it('ignores focus that follows a press', () => {
    vi.useFakeTimers();
    let clock = 1_000;
    vi.spyOn(performance, 'now').mockImplementation(() => clock);
    render(
      <Tooltip content="Mute" hideOnPress={false}>
        <button>icon</button>
      </Tooltip>,
    );
    const target = screen.getByRole('button');
    fireEvent.pointerDown(target);
    fireEvent.focus(target);
    act(() => vi.advanceTimersByTime(1_000));
    expect(screen.queryByRole('tooltip')).toBeNull();
    fireEvent.blur(target);
    clock += 600;
    fireEvent.focus(target);
    act(() => vi.advanceTimersByTime(300));
    expect(screen.getByRole('tooltip')).toBeTruthy();
  });
});

describe('buttons and fields', () => {
  it('a loading button is disabled and says so, or keeps its label', () => {
    const { rerender } = render(<Button loading>Save</Button>);
    expect((screen.getByRole('button') as HTMLButtonElement).disabled).toBe(true);
    expect(screen.getByRole('button').textContent).toBe('Loading...');
    rerender(
      <Button loading keepLabelWhileLoading>
        Save
      </Button>,
    );
    expect(screen.getByRole('button').textContent).toBe('Save');
  });

  it.each([
    { name: 'copied', write: () => Promise.resolve(), shown: 'Copied!' },
    { name: 'refused', write: () => Promise.reject(new Error('denied')), shown: 'Copy failed' },
  ])('a copy button says the text was $name, for 1.2 s', async ({ write, shown }) => {
    Object.defineProperty(navigator, 'clipboard', { value: { writeText: vi.fn(write) }, configurable: true });
    vi.useFakeTimers();
    render(<CopyButton text="@a:x" label="Copy ID" />);
    await act(async () => fireEvent.click(screen.getByRole('button')));
    expect(screen.getByRole('button').textContent).toBe(shown);
    act(() => vi.advanceTimersByTime(1_200));
    expect(screen.getByRole('button').textContent).toBe('Copy ID');
  });

  it('a password field shows its text on demand, with the toggle out of the tab order', () => {
    render(<Input label="Password" type="password" showPasswordToggle helper="8 or more" error="Too short" />);
    const field = screen.getByLabelText('Password') as HTMLInputElement;
    expect(field.type).toBe('password');
    const toggle = screen.getByRole('button', { name: 'Show' });
    expect(toggle.tabIndex).toBe(-1);
    fireEvent.click(toggle);
    expect(field.type).toBe('text');
    expect(screen.getByRole('button', { name: 'Hide' })).toBeTruthy();
    expect(screen.getByText('Too short')).toBeTruthy();
    expect(screen.queryByText('8 or more')).toBeNull();
  });

  it('an avatar without an image shows its initial on its colour, and the dot only when asked', () => {
    const { container, rerender } = render(<AvatarView name="alice" presence="online" />);
    const disc = container.querySelector('.hv-avatar-disc') as HTMLElement;
    expect(disc.textContent).toBe('A');
    expect(disc.style.background).toBe('rgb(171, 81, 43)'); // hsl(18, 60%, 42%)
    expect(container.querySelector('.hv-presence-online')).not.toBeNull();
    rerender(<AvatarView name="alice" presence="online" showPresence={false} />);
    expect(container.querySelector('.hv-presence-dot')).toBeNull();
  });
});

describe('the report dialog', () => {
  it('answers the trimmed reason on reporting and nothing when cancelled', () => {
    const answers: (string | null)[] = [];
    render(<ReportMessageModal open onAnswer={(reason) => answers.push(reason)} />);
    const reason = screen.getByLabelText('Reason (optional)');
    expect(document.activeElement).toBe(reason);
    fireEvent.change(reason, { target: { value: '  spam  ' } });
    fireEvent.click(screen.getByRole('button', { name: 'Report message' }));
    fireEvent.click(screen.getByRole('button', { name: 'Cancel' }));
    expect(answers).toEqual(['spam', null]);
  });
});
