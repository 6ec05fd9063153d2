// @vitest-environment jsdom
import { act, fireEvent, render, screen } from '@testing-library/react';
import { atom, useAtom } from 'jotai';
import { afterEach, describe, expect, it, vi } from 'vitest';

import { AccountsProvider, REGISTRY_KEY } from '../accounts';
import { currentSessionOf } from '../accounts/current_session';
import { entryFor, makeTestAccounts } from '../accounts/test_accounts';
import { AccountSwitchGuard } from '../signin/AccountSwitchGuard';
import { forgetLoadedValues } from '../settings/local_value';
import { validateSyncedSettings } from '../settings/synced_settings';
import { resolveTheme } from '../theme/themes';
import { ErrorBoundary } from './ErrorBoundary';
import { PageStoreProvider } from './PageStoreProvider';

afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
  localStorage.clear();
  forgetLoadedValues();
});

describe('the page state store', () => {
  const counter = atom(0);
  function Counter() {
    const [count, setCount] = useAtom(counter);
    return <button onClick={() => setCount(count + 1)}>count {count}</button>;
  }

  it('starts afresh when the active account changes', () => {
    const t = makeTestAccounts();
    render(
      <AccountsProvider value={t.accounts}>
        <PageStoreProvider>
          <Counter />
        </PageStoreProvider>
      </AccountsProvider>,
    );
    fireEvent.click(screen.getByRole('button'));
    expect(screen.getByRole('button').textContent).toBe('count 1');
    act(() => t.activeAccount.set('@bob:hs.test'));
    expect(screen.getByRole('button').textContent).toBe('count 0');
  });
});

describe('the error boundary', () => {
  it('shows the failure over everything with a way to reload', () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const reload = vi.fn();
    function Broken(): never {
      throw { errcode: 'M_UNKNOWN' };
    }
    render(
      <ErrorBoundary reload={reload}>
        <Broken />
      </ErrorBoundary>,
    );
    expect(screen.getByText('Something went wrong')).toBeTruthy();
    expect(screen.getByText('M_UNKNOWN')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Refresh' }));
    expect(reload).toHaveBeenCalled();
  });
});

describe('the account-switch guard', () => {
  async function guarded() {
    const t = makeTestAccounts();
    await t.registry.put(entryFor('alice'));
    await t.registry.put(entryFor('bob'));
    await t.registry.setActive('@alice:hs.test');
    const client = await t.sessionStore.openSession(currentSessionOf(entryFor('alice')), () => {});
    const reload = vi.fn();
    vi.useFakeTimers();
    render(
      <AccountsProvider value={t.accounts}>
        <AccountSwitchGuard client={client} reload={reload} />
      </AccountsProvider>,
    );
    return { t, reload };
  }

  function otherWindowWrites(active: string | null) {
    const newValue = active === null ? null : JSON.stringify({ active, accounts: {} });
    act(() => void window.dispatchEvent(new StorageEvent('storage', { key: REGISTRY_KEY, newValue })));
  }

  it('lets go of the client and loads the page again when another window switches account', async () => {
    const { t, reload } = await guarded();
    otherWindowWrites('@alice:hs.test');
    expect(screen.queryByRole('dialog')).toBeNull();
    otherWindowWrites('@bob:hs.test');
    expect(screen.getByText('Another window switched to bob. Reloading…')).toBeTruthy();
    await act(() => vi.advanceTimersByTimeAsync(3_000));
    expect(reload).toHaveBeenCalledTimes(1);
    expect(t.sessionStore.currentClient()).toBeNull();
    expect(t.core.callsTo('HalvorClient.logout')).toHaveLength(0);
  });

  it('says when the account was signed out elsewhere', async () => {
    const { reload } = await guarded();
    otherWindowWrites(null);
    expect(screen.getByText('This account was signed out in another window. Reloading…')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Reload now' }));
    expect(reload).toHaveBeenCalled();
  });
});

describe('synced settings and themes', () => {
  it('apply only valid values', () => {
    expect(
      validateSyncedSettings({
        theme: 'Neon',
        chatFontSize: 49,
        markdown: false,
        language: ' ',
        messageLayout: 'compact',
      }),
    ).toEqual({
      messageLayout: 'compact',
      preferences: { markdown: false },
    });
    expect(validateSyncedSettings({ theme: 'Garnet', chatFontSize: 17, uiDensity: 'spacious' })).toEqual({
      theme: 'Garnet',
      preferences: { chatFontSize: 17, uiDensity: 'spacious' },
    });
  });

  it('fall back to Carbon for an unknown theme name', () => {
    expect(resolveTheme('Neon')).toBe('Carbon');
    expect(resolveTheme('toString')).toBe('Carbon');
    expect(resolveTheme('Blossom')).toBe('Blossom');
  });
});
