import { describe, expect, it, vi } from 'vitest';

import { currentSessionOf } from './current_session';
import { normaliseHomeserver } from './normalise_homeserver';
import { DEVICE_NAME, SESSION_RELOAD_KEY } from './session_store';
import { entryFor, makeTestAccounts, sessionFor, type CoreHandler } from './test_accounts';

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

function setup(overrides: Record<string, CoreHandler> = {}) {
  const t = makeTestAccounts(overrides);
  return {
    ...t,
    store: t.sessionStore,
    emitSession: (event: unknown) => t.emit('HalvorClient.watchSession', event),
    emitLoadState: (state: string) => t.emit('HalvorClient.watchLoadState', state),
  };
}

async function signedIn(t: ReturnType<typeof setup>, name = 'alice') {
  await t.registry.put(entryFor(name));
  const ready = vi.fn();
  const client = await t.store.openSession(currentSessionOf(entryFor(name)), ready);
  return { client, ready };
}

describe('password sign-in', () => {
  it('signs in into a fresh store, records the account and frees the client', async () => {
    const t = setup();
    const value = await t.store.passwordSignIn('https://hs.test', 'alice', 'secret');
    const [call] = t.core.callsTo('HalvorClient.loginPassword');
    const store = call.args[4] as { location: string; passphrase: string };
    expect(call.args.slice(0, 4)).toEqual(['https://hs.test', 'alice', 'secret', DEVICE_NAME]);
    expect(store.location).toMatch(/^halvorsine-/);
    expect(value).toMatchObject({ userId: '@alice:hs.test', accessToken: 'tok-alice', store });
    expect(await t.registry.activeEntry()).toEqual({ session: sessionFor('alice'), store });
    await settle();
    expect(t.core.released).toEqual([1]);
    expect(t.storage.dump()).not.toMatch(/tok-alice|refresh-alice|secret/);
    expect(t.storage.dump()).not.toContain(store.passphrase);
  });

  it('deletes the new store and rethrows the core error when the sign-in fails', async () => {
    const t = setup({
      'HalvorClient.loginPassword': () => {
        throw '{"code":"invalidCredentials","message":"wrong username or password"}';
      },
    });
    const error = await t.store.passwordSignIn('https://hs.test', 'alice', 'bad').catch((e) => e);
    expect(error).toMatchObject({ code: 'invalidCredentials', message: 'wrong username or password' });
    const location = (t.core.callsTo('HalvorClient.loginPassword')[0].args[4] as { location: string }).location;
    expect(t.deleteStore).toHaveBeenCalledWith(location);
    expect(await t.registry.load()).toEqual({ active: null, accounts: {} });
  });

  it('ends a sign-in on the server that the credential store cannot keep', async () => {
    const t = setup();
    t.credentials.failWrites = true;
    await expect(t.store.passwordSignIn('https://hs.test', 'alice', 'secret')).rejects.toBe('credential store: locked');
    expect(t.core.callsTo('HalvorClient.logout')).toHaveLength(1);
    expect(t.deleteStore).toHaveBeenCalledTimes(1);
    expect(t.storage.length).toBe(0);
  });

  it('passes a registration token or null to register', async () => {
    const t = setup();
    await t.store.registerAccount('https://hs.test', 'bob', 'pw');
    expect(t.core.callsTo('HalvorClient.register')[0].args.slice(0, 5)).toEqual([
      'https://hs.test',
      'bob',
      'pw',
      DEVICE_NAME,
      null,
    ]);
  });
});

describe('opening a session', () => {
  it('restores the account, makes it active, watches its session and starts sync', async () => {
    const t = setup();
    const { client, ready } = await signedIn(t);
    expect(t.core.callsTo('HalvorClient.restore')[0].args).toEqual([sessionFor('alice'), entryFor('alice').store]);
    await settle();
    expect(t.core.calls.map((call) => call.method)).toEqual(
      expect.arrayContaining(['HalvorClient.watchSession', 'HalvorClient.startSync', 'HalvorClient.watchLoadState']),
    );
    expect(t.store.currentClient()).toBe(client);
    expect(t.activeAccount.get()).toBe('@alice:hs.test');

    t.emitLoadState('loading');
    await settle();
    expect(ready).not.toHaveBeenCalled();
    t.emitLoadState('cached');
    t.emitLoadState('synced');
    await settle();
    expect(ready).toHaveBeenCalledTimes(1);
  });

  it('shares one restore between concurrent calls for the same user', async () => {
    const t = setup();
    await t.registry.put(entryFor('alice'));
    const info = currentSessionOf(entryFor('alice'));
    const [a, b] = await Promise.all([t.store.openSession(info, () => {}), t.store.openSession(info, () => {})]);
    expect(a).toBe(b);
    expect(t.core.callsTo('HalvorClient.restore')).toHaveLength(1);
  });

  it('opens a new sign-in of the running account in place of the old client, whose store is gone', async () => {
    const t = setup();
    const { client: old } = await signedIn(t);
    const store = { location: 'halvorsine-alice-2', passphrase: 'p2' };
    const again = { session: sessionFor('alice', 'tok-again'), store };
    await t.registry.saveSignIn(again.session, again.store);
    expect(t.deleteStore).toHaveBeenCalledWith('halvorsine-alice');

    const client = await t.store.openSession(currentSessionOf(again), () => {});
    expect(client).not.toBe(old);
    expect(old.handle).toBeNull();
    expect(t.core.callsTo('HalvorClient.restore')[1].args).toEqual([again.session, again.store]);
    expect(t.store.currentClient()).toBe(client);
    expect(await t.store.openSession(currentSessionOf(again), () => {})).toBe(client);
    expect(t.core.callsTo('HalvorClient.restore')).toHaveLength(2);
  });

  it('leaves no client behind when sync cannot start, so a retry restores again', async () => {
    let failSync = true;
    const t = setup({
      'HalvorClient.startSync': () => {
        if (failSync) throw '{"code":"sdk","message":"not implemented: startSync"}';
        return null;
      },
    });
    await t.registry.put(entryFor('alice'));
    const info = currentSessionOf(entryFor('alice'));
    await expect(t.store.openSession(info, () => {})).rejects.toMatchObject({ message: 'not implemented: startSync' });
    expect(t.store.currentClient()).toBeNull();
    failSync = false;
    await t.store.openSession(info, () => {});
    expect(t.core.callsTo('HalvorClient.restore')).toHaveLength(2);
  });

  it('refuses an account whose secrets were lost', async () => {
    const t = setup();
    const info = currentSessionOf({ ...entryFor('alice'), store: { location: 'halvorsine-alice', passphrase: '' } });
    await expect(t.store.openSession(info, () => {})).rejects.toThrow('credential store');
    expect(t.core.callsTo('HalvorClient.restore')).toHaveLength(0);
  });
});

describe('session events', () => {
  it('store refreshed tokens; a refresh for an unknown user changes nothing', async () => {
    const t = setup();
    await signedIn(t);
    t.emitSession({ type: 'refreshed', session: sessionFor('alice', 'tok-2') });
    t.emitSession({ type: 'refreshed', session: sessionFor('stranger') });
    await vi.waitFor(async () => expect((await t.registry.entry('@alice:hs.test'))?.session.accessToken).toBe('tok-2'));
    expect(await t.registry.entry('@stranger:hs.test')).toBeNull();
    expect(t.store.currentSession.get()?.accessToken).toBe('tok-2');
  });

  it('an invalid session reloads once per launch when another window signed in again, then signs out', async () => {
    const t = setup();
    await signedIn(t);
    const invalid = vi.fn();
    t.store.onSessionInvalid(invalid);
    await t.registry.updateSession(sessionFor('alice', 'tok-from-elsewhere'));

    t.emitSession({ type: 'invalid', softLogout: false });
    await vi.waitFor(() => expect(t.page.reload).toHaveBeenCalledTimes(1));
    expect(t.sessionStorage.getItem(SESSION_RELOAD_KEY)).toBe('1');
    expect(invalid).not.toHaveBeenCalled();

    t.emitSession({ type: 'invalid', softLogout: true });
    await vi.waitFor(() => expect(invalid).toHaveBeenCalledWith(true));
    expect(t.page.reload).toHaveBeenCalledTimes(1);
  });

  it('an invalid session with the stored token unchanged goes to the listeners', async () => {
    const t = setup();
    await signedIn(t);
    const invalid = vi.fn();
    t.store.onSessionInvalid(invalid);
    t.emitSession({ type: 'invalid', softLogout: false });
    await vi.waitFor(() => expect(invalid).toHaveBeenCalledWith(false));
    expect(t.page.reload).not.toHaveBeenCalled();
  });
});

describe('signing out', () => {
  it('logs the current account out, deletes its data and store, and loads the page afresh', async () => {
    const t = setup();
    await t.registry.put(entryFor('bob'));
    const { client } = await signedIn(t, 'alice');
    t.storage.setItem('hv_current_space::@alice:hs.test', '"!s"');
    t.storage.setItem('hv_current_space::@bob:hs.test', '"!b"');
    const hook = vi.fn(async () => {});
    t.store.onBeforeSignOut(hook);
    let entryWhileDeleting = false;
    t.deleteStore.mockImplementation(async () => {
      entryWhileDeleting = t.registry.hasAccount('@alice:hs.test');
      return null;
    });

    await t.store.signOut();

    expect(hook).toHaveBeenCalled();
    expect(t.core.callsTo('HalvorClient.stopSync')).toHaveLength(1);
    expect(t.core.callsTo('HalvorClient.logout')).toHaveLength(1);
    expect(client.handle).toBeNull();
    expect(t.deleteStore).toHaveBeenCalledWith('halvorsine-alice');
    expect(entryWhileDeleting).toBe(true);
    expect(t.deleteDatabase).toHaveBeenCalledWith('hv-media-cache-@alice:hs.test');
    expect(t.storage.getItem('hv_current_space::@alice:hs.test')).toBeNull();
    expect(t.storage.getItem('hv_current_space::@bob:hs.test')).toBe('"!b"');
    expect(t.credentials.entries.has('account:@alice:hs.test')).toBe(false);
    expect(t.registry.activeUserId()).toBe('@bob:hs.test');
    expect(t.storage.getItem('hv_active_account')).toBe('@bob:hs.test');
    expect(t.store.currentClient()).toBeNull();
    expect(t.page.navigate).toHaveBeenCalledWith('/');
  });

  it('goes on when logout does not answer within ten seconds', async () => {
    const t = setup({ 'HalvorClient.logout': () => new Promise(() => {}) });
    await signedIn(t);
    vi.useFakeTimers();
    try {
      const done = t.store.signOut();
      await vi.advanceTimersByTimeAsync(10_000);
      await done;
    } finally {
      vi.useRealTimers();
    }
    expect(await t.registry.load()).toEqual({ active: null, accounts: {} });
    expect(t.page.navigate).toHaveBeenCalledWith('/');
  });

  it('ends another account with its stored session and leaves the page as it is', async () => {
    const t = setup();
    await t.registry.put(entryFor('bob'));
    await signedIn(t, 'alice');
    await t.store.signOut('@bob:hs.test');
    expect(t.core.callsTo('HalvorClient.logoutSession')[0].args).toEqual([sessionFor('bob')]);
    expect(t.core.callsTo('HalvorClient.logout')).toHaveLength(0);
    expect(t.store.currentClient()).not.toBeNull();
    expect(t.registry.activeUserId()).toBe('@alice:hs.test');
    expect(t.deleteStore).toHaveBeenCalledWith('halvorsine-bob');
    expect(t.page.navigate).not.toHaveBeenCalled();
  });
});

describe('switching accounts', () => {
  it('stops the client, makes the other account active and loads the page once', async () => {
    const t = setup();
    await t.registry.put(entryFor('bob'));
    await signedIn(t, 'alice');
    await Promise.all([t.store.switchAccount('@bob:hs.test'), t.store.switchAccount('@bob:hs.test')]);
    expect(t.registry.activeUserId()).toBe('@bob:hs.test');
    expect(t.core.callsTo('HalvorClient.stopSync')).toHaveLength(1);
    expect(t.page.navigate).toHaveBeenCalledTimes(1);
    await t.store.switchAccount('@nobody:hs.test');
    expect(t.page.navigate).toHaveBeenCalledTimes(1);
  });
});

describe('normaliseHomeserver', () => {
  it.each([
    ['  example.org//  ', 'https://example.org'],
    ['http://localhost:8008/', 'http://localhost:8008'],
    ['https://matrix.example.org', 'https://matrix.example.org'],
    ['   ', ''],
  ])('%j gives %j', (input, expected) => {
    expect(normaliseHomeserver(input)).toBe(expected);
  });
});
