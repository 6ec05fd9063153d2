import { describe, expect, it, vi } from 'vitest';

import type { AccountEntry } from './account_entry';
import { ACTIVE_ACCOUNT_KEY, AccountsRegistry, LEGACY_ACCOUNT_KEY, REGISTRY_KEY } from './accounts_registry';
import { newStoreConfig } from './store_config';
import { FakeCredentials, MemoryStorage } from './test_fakes';

const SECRET_WORDS = ['tok-', 'refresh-', 'pass-'];

function entry(
  name: string,
  location = `halvorsine-${name}`,
  extra: Partial<AccountEntry['session']> = {},
): AccountEntry {
  return {
    session: {
      homeserverUrl: 'https://hs.test',
      userId: `@${name}:hs.test`,
      deviceId: `DEV${name}`,
      accessToken: `tok-${name}`,
      refreshToken: `refresh-${name}`,
      ...extra,
    },
    store: { location, passphrase: `pass-${name}` },
  };
}

function setup() {
  const storage = new MemoryStorage();
  const credentials = new FakeCredentials();
  const deleteStore = vi.fn(async (_location: string) => null);
  const registry = new AccountsRegistry({ storage, credentials, deleteStore, random: crypto });
  const secretsInStorage = () => SECRET_WORDS.filter((word) => storage.dump().includes(word));
  return { storage, credentials, deleteStore, registry, secretsInStorage };
}

describe('the account registry', () => {
  it('keeps secrets in the credential store only and merges them back on every read', async () => {
    const { storage, credentials, registry, secretsInStorage } = setup();
    await registry.put(entry('alice'));
    await registry.put(entry('bob'));

    expect(secretsInStorage()).toEqual([]);
    expect(JSON.parse(storage.getItem(REGISTRY_KEY)!)).toEqual({
      active: '@bob:hs.test',
      accounts: {
        '@alice:hs.test': {
          session: { homeserverUrl: 'https://hs.test', userId: '@alice:hs.test', deviceId: 'DEValice' },
          store: { location: 'halvorsine-alice' },
        },
        '@bob:hs.test': {
          session: { homeserverUrl: 'https://hs.test', userId: '@bob:hs.test', deviceId: 'DEVbob' },
          store: { location: 'halvorsine-bob' },
        },
      },
    });
    expect(storage.getItem(ACTIVE_ACCOUNT_KEY)).toBe('@bob:hs.test');
    expect(JSON.parse(credentials.entries.get('account:@alice:hs.test')!)).toEqual({
      accessToken: 'tok-alice',
      refreshToken: 'refresh-alice',
      passphrase: 'pass-alice',
    });
    expect(await registry.entry('@alice:hs.test')).toEqual(entry('alice'));
    expect(await registry.activeEntry()).toEqual(entry('bob'));
  });

  it.each([
    { name: 'the legacy single-account record', key: LEGACY_ACCOUNT_KEY, text: JSON.stringify(entry('carol')) },
    {
      name: 'a registry written with its secrets inside',
      key: REGISTRY_KEY,
      text: JSON.stringify({ active: '@carol:hs.test', accounts: { '@carol:hs.test': entry('carol') } }),
    },
  ])('moves the secrets of $name into the credential store', async ({ key, text }) => {
    const { storage, credentials, registry, secretsInStorage } = setup();
    storage.setItem(key, text);
    expect(await registry.activeEntry()).toEqual(entry('carol'));
    expect(secretsInStorage()).toEqual([]);
    expect(storage.getItem(LEGACY_ACCOUNT_KEY)).toBeNull();
    expect(storage.getItem(ACTIVE_ACCOUNT_KEY)).toBe('@carol:hs.test');
    expect(credentials.entries.has('account:@carol:hs.test')).toBe(true);
  });

  it('writes nothing to local storage when the credential store refuses the secrets', async () => {
    const { storage, credentials, registry } = setup();
    credentials.failWrites = true;
    await expect(registry.put(entry('alice'))).rejects.toBe('credential store: locked');
    expect(storage.length).toBe(0);
  });

  it('reads unreadable text as the empty registry', async () => {
    const { storage, registry } = setup();
    storage.setItem(REGISTRY_KEY, '{not json');
    expect(await registry.load()).toEqual({ active: null, accounts: {} });
  });

  it('removes the active account of two in favour of the other, and the last one to none', async () => {
    const { storage, credentials, registry } = setup();
    await registry.put(entry('alice'));
    await registry.put(entry('bob'));
    expect(await registry.remove('@bob:hs.test')).toEqual(entry('bob'));
    expect(registry.activeUserId()).toBe('@alice:hs.test');
    expect(credentials.entries.has('account:@bob:hs.test')).toBe(false);

    await registry.remove('@alice:hs.test');
    expect(await registry.load()).toEqual({ active: null, accounts: {} });
    expect(storage.getItem(ACTIVE_ACCOUNT_KEY)).toBeNull();
    expect(credentials.entries.size).toBe(0);
  });

  it('replaces the entry of a user who signs in again and deletes the older store', async () => {
    const { storage, deleteStore, registry } = setup();
    await registry.put(entry('alice', 'halvorsine-old'));
    await registry.put(entry('bob'));
    const again = entry('alice', 'halvorsine-new', { oauthClientId: 'client-1' });
    await registry.saveSignIn(again.session, again.store);
    await vi.waitFor(() => expect(deleteStore).toHaveBeenCalledWith('halvorsine-old'));
    expect(await registry.activeEntry()).toEqual(again);
    expect(storage.getItem('hv_oidc_client_id_https://hs.test')).toBe('client-1');
    expect(registry.knownClientIds()).toEqual({ 'https://hs.test': 'client-1' });
  });

  it('updates the session of a known user only', async () => {
    const { registry, credentials } = setup();
    await registry.put(entry('alice'));
    await registry.updateSession({ ...entry('alice').session, accessToken: 'tok-new', refreshToken: null });
    await registry.updateSession(entry('nobody').session);
    expect((await registry.entry('@alice:hs.test'))?.session.accessToken).toBe('tok-new');
    expect(JSON.parse(credentials.entries.get('account:@alice:hs.test')!)).toEqual({
      accessToken: 'tok-new',
      passphrase: 'pass-alice',
    });
    expect(await registry.entry('@nobody:hs.test')).toBeNull();
  });

  it('keeps an account whose secrets are lost without writing empty ones', async () => {
    const { credentials, registry } = setup();
    await registry.put(entry('alice'));
    credentials.entries.clear();
    await registry.put(entry('bob'));
    const alice = await registry.entry('@alice:hs.test');
    expect(alice?.session.accessToken).toBe('');
    expect([...credentials.entries.keys()]).toEqual(['account:@bob:hs.test']);
  });

  it('runs one operation at a time', async () => {
    const { registry } = setup();
    await Promise.all([registry.put(entry('alice')), registry.put(entry('bob')), registry.setActive('@alice:hs.test')]);
    expect(Object.keys((await registry.load()).accounts)).toEqual(['@alice:hs.test', '@bob:hs.test']);
    expect(registry.activeUserId()).toBe('@alice:hs.test');
  });
});

describe('a new store configuration', () => {
  it('names a fresh directory and holds 32 random bytes as canonical base64', () => {
    const first = newStoreConfig(crypto);
    const second = newStoreConfig(crypto);
    expect(first.location).toMatch(/^halvorsine-[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
    expect(first.passphrase).toHaveLength(44);
    const bytes = Uint8Array.from(atob(first.passphrase), (c) => c.charCodeAt(0));
    expect(bytes).toHaveLength(32);
    expect(btoa(String.fromCharCode(...bytes))).toBe(first.passphrase);
    expect(second.location).not.toBe(first.location);
    expect(second.passphrase).not.toBe(first.passphrase);
  });
});
