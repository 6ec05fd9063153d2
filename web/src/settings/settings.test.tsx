// @vitest-environment jsdom
import { act, renderHook } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';

import { accountKey, forgetLoadedValues, useAccountValue, useGlobalValue } from './local_value';
import { OfflineFlag } from './offline_flag';
import { DEFAULT_PREFERENCES, withDefaults } from './preferences';

afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
  localStorage.clear();
  forgetLoadedValues();
});

describe('the offline flag', () => {
  function flag() {
    const changes: boolean[] = [];
    return { flag: new OfflineFlag((offline) => changes.push(offline)), changes };
  }

  it('is not set by an error that lasts under two seconds', () => {
    vi.useFakeTimers();
    const { flag: f, changes } = flag();
    f.update('error', true);
    vi.advanceTimersByTime(1_500);
    f.update('running', true);
    vi.advanceTimersByTime(5_000);
    expect(changes).toEqual([]);
  });

  it('is set two seconds after the first bad state, without restarting, and cleared by running', () => {
    vi.useFakeTimers();
    const { flag: f, changes } = flag();
    f.update('error', true);
    vi.advanceTimersByTime(1_000);
    f.update('offline', true);
    vi.advanceTimersByTime(1_000);
    expect(changes).toEqual([true]);
    f.update('running', true);
    expect(changes).toEqual([true, false]);
  });

  it('follows the browser: offline while running sets it, online again clears it', () => {
    vi.useFakeTimers();
    const { flag: f, changes } = flag();
    f.update('running', false);
    vi.advanceTimersByTime(2_000);
    f.update('running', true);
    expect(changes).toEqual([true, false]);
  });
});

describe('stored values', () => {
  it('read unreadable JSON as the default and reach every reader on a write', () => {
    localStorage.setItem('hv_theme', '{not json');
    const first = renderHook(() => useGlobalValue('hv_theme', 'Carbon'));
    const second = renderHook(() => useGlobalValue('hv_theme', 'Carbon'));
    expect(first.result.current[0]).toBe('Carbon');
    act(() => first.result.current[1]('Parrot'));
    expect(second.result.current[0]).toBe('Parrot');
    expect(localStorage.getItem('hv_theme')).toBe('"Parrot"');
  });

  it('follow another window for global values', () => {
    const { result } = renderHook(() => useGlobalValue('hv_sidebar_view', 'home'));
    localStorage.setItem('hv_sidebar_view', '"dms"');
    act(() => window.dispatchEvent(new StorageEvent('storage', { key: 'hv_sidebar_view' })));
    expect(result.current[0]).toBe('dms');
  });

  it('keep per-account values under the account, and in memory when the storage is full', () => {
    vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new DOMException('full', 'QuotaExceededError');
    });
    const { result } = renderHook(() => useAccountValue('hv_last_rooms', {}, '@a:x'));
    act(() => result.current[1]({ home: '!r:x' }));
    expect(result.current[0]).toEqual({ home: '!r:x' });
    expect(accountKey('hv_current_space', null)).toBe('hv_current_space::__anon__');
    expect(accountKey('hv_current_space', '@a:x')).toBe('hv_current_space::@a:x');
  });

  it('read missing preference fields as their defaults', () => {
    expect(withDefaults({ markdown: false })).toEqual({ ...DEFAULT_PREFERENCES, markdown: false });
    expect(withDefaults('junk')).toEqual(DEFAULT_PREFERENCES);
  });
});
