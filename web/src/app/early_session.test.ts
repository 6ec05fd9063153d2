import { describe, expect, it, vi } from 'vitest';

import { currentSessionOf, type AccountEntry, type PageAccounts } from '../accounts';
import { entryFor } from '../accounts/test_accounts';
import { startEarlySession, takeEarlySession } from './early_session';

function accounts(entry: AccountEntry | null, restore: () => Promise<unknown> = async () => ({})) {
  const activeEntry = vi.fn(async () => entry);
  const openSession = vi.fn(restore);
  const page = { registry: { activeEntry }, sessionStore: { openSession } } as unknown as PageAccounts;
  return { page, activeEntry, openSession };
}

describe('the early start of the active account', () => {
  it('reads the account and restores its client, handed to the gate once', async () => {
    const entry = entryFor('alice');
    const { page, activeEntry, openSession } = accounts(entry);
    startEarlySession(page, '/r/!room:hs');
    const early = takeEarlySession();
    expect(await early?.entry).toBe(entry);
    await vi.waitFor(() => expect(openSession).toHaveBeenCalledWith(currentSessionOf(entry), expect.any(Function)));
    expect(activeEntry).toHaveBeenCalledTimes(1);
    expect(takeEarlySession()).toBeNull();
  });

  it('starts nothing on the welcome screens, and restores nothing without an account', async () => {
    for (const path of ['/welcome', '/welcome/matrix.org']) {
      const { page, activeEntry } = accounts(entryFor('alice'));
      startEarlySession(page, path);
      expect(takeEarlySession()).toBeNull();
      expect(activeEntry).not.toHaveBeenCalled();
    }
    const { page, openSession } = accounts(null);
    startEarlySession(page, '/');
    expect(await takeEarlySession()?.entry).toBeNull();
    expect(openSession).not.toHaveBeenCalled();
  });

  it('leaves a failed restore to the gate, which opens the session again and reports it', async () => {
    const { page, openSession } = accounts(entryFor('alice'), () => Promise.reject(new Error('store locked')));
    startEarlySession(page, '/');
    await vi.waitFor(() => expect(openSession).toHaveBeenCalledTimes(1));
    // An unhandled rejection would fail the run.
    expect(takeEarlySession()).not.toBeNull();
  });
});
