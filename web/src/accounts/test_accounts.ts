/** The page's account modules over a stand-in core, storage and credential store, for tests. */
import { vi } from 'vitest';

import { CoreRpc } from '../rpc/core_rpc';
import { FakeCore, type ReceivedCall } from '../rpc/fake_core';
import { defineProxies } from '../rpc/proxies';
import type { AccountEntry, Session } from './account_entry';
import { AccountsRegistry } from './accounts_registry';
import { ObservableValue } from './observable_value';
import { sessionAtoms, type PageAccounts } from './page_accounts';
import { SessionStore } from './session_store';
import { FakeCredentials, MemoryStorage } from './test_fakes';

export type CoreHandler = (call: ReceivedCall) => unknown;

export function sessionFor(name: string, token = `tok-${name}`): Session {
  return {
    homeserverUrl: 'https://hs.test',
    userId: `@${name}:hs.test`,
    deviceId: 'DEV',
    accessToken: token,
    refreshToken: `refresh-${name}`,
  };
}

export function entryFor(name: string, token?: string): AccountEntry {
  return { session: sessionFor(name, token), store: { location: `halvorsine-${name}`, passphrase: `pass-${name}` } };
}

/** A core that signs in and restores clients of the names it is given; `overrides` answer
 * other methods (a thrown string is the core's error JSON), every other call answers null. */
export function makeTestAccounts(overrides: Record<string, CoreHandler> = {}) {
  let handle = 0;
  const clientForm = (session: Session) => ({
    $handle: ++handle,
    $class: 'HalvorClient',
    props: { userId: session.userId, session },
  });
  const defaults: Record<string, CoreHandler> = {
    'HalvorClient.loginPassword': (call) => clientForm(sessionFor(String(call.args[1]))),
    'HalvorClient.register': (call) => clientForm(sessionFor(String(call.args[1]))),
    'HalvorClient.restore': (call) => clientForm(call.args[0] as Session),
  };
  const core = new FakeCore(async (call) => {
    const handler = overrides[call.method] ?? defaults[call.method];
    return { json: handler ? await handler(call) : null };
  });
  const rpc = new CoreRpc();
  rpc.installTransport(core.factory);
  const proxies = defineProxies(rpc);
  const storage = new MemoryStorage();
  const sessionStorage = new MemoryStorage();
  const credentials = new FakeCredentials();
  const deleteStore = vi.fn(async (_location: string) => null);
  const registry = new AccountsRegistry({ storage, credentials, deleteStore, random: crypto });
  const page = { navigate: vi.fn(), reload: vi.fn() };
  const activeAccount = new ObservableValue<string | null>(null);
  const deleteDatabase = vi.fn(async (_name: string) => {});
  const sessionStore = new SessionStore({
    connect: () => rpc.connect(),
    clients: proxies.HalvorClient,
    registry,
    activeAccount,
    page,
    localStorage: storage,
    sessionStorage,
    pageData: { deleteDatabase, clearServiceWorker: async () => {} },
    excludeInsecureDevices: () => false,
  });
  const accounts: PageAccounts = {
    registry,
    sessionStore,
    activeAccount,
    atoms: sessionAtoms(sessionStore, activeAccount),
  };

  /** Sends an event to every watch of the method (e.g. "HalvorClient.watchSession"). */
  const emit = (method: string, event: unknown) => {
    for (const call of core.callsTo(method)) core.emit(`${call.args[call.args.length - 1]}:${JSON.stringify(event)}`);
  };
  return {
    core,
    rpc,
    proxies,
    storage,
    sessionStorage,
    credentials,
    deleteStore,
    registry,
    page,
    activeAccount,
    deleteDatabase,
    sessionStore,
    accounts,
    emit,
  };
}

export type TestAccounts = ReturnType<typeof makeTestAccounts>;
