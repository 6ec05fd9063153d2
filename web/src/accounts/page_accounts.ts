import type { Atom } from 'jotai';

import { clearMediaCache } from '../media/decrypted_media';
import { readValue } from '../settings/local_value';
import { PREFERENCES_KEY, withDefaults } from '../settings/preferences';
import { HalvorClient, coreRpc } from '../rpc';
import { shell } from '../shell';
import { ACTIVE_ACCOUNT_KEY, AccountsRegistry } from './accounts_registry';
import { shellCredentialStore } from './credential_store';
import type { CurrentSession } from './current_session';
import { observableAtom } from './observable_atom';
import { ObservableValue } from './observable_value';
import { SessionStore, type PageDataCleaner } from './session_store';

/** The page's account modules and the atoms through which views read their values. */
export interface PageAccounts {
  registry: AccountsRegistry;
  sessionStore: SessionStore;
  /** The active account's user id; the page's state store is rebuilt when it changes. */
  activeAccount: ObservableValue<string | null>;
  atoms: SessionAtoms;
}

export interface SessionAtoms {
  activeAccountId: Atom<string | null>;
  currentSession: Atom<CurrentSession | null>;
  signedInUserId: Atom<string | null>;
  uploadLimit: Atom<number>;
}

export function sessionAtoms(sessionStore: SessionStore, activeAccount: ObservableValue<string | null>): SessionAtoms {
  return {
    activeAccountId: observableAtom(activeAccount),
    currentSession: observableAtom(sessionStore.currentSession),
    signedInUserId: observableAtom(sessionStore.signedInUserId),
    uploadLimit: observableAtom(sessionStore.uploadLimit),
  };
}

/** At load: the mirror key, else the registry's active user, else none. */
export function initialActiveAccount(storage: Storage, registry: AccountsRegistry): string | null {
  try {
    return storage.getItem(ACTIVE_ACCOUNT_KEY) || registry.activeUserId();
  } catch {
    return null;
  }
}

const browserPageData: PageDataCleaner = {
  closeMediaCache: () => void clearMediaCache(),
  deleteDatabase: (name) =>
    new Promise<void>((resolve) => {
      if (typeof indexedDB === 'undefined') return resolve();
      const request = indexedDB.deleteDatabase(name);
      request.onsuccess = request.onerror = request.onblocked = () => resolve();
    }),
  clearServiceWorker: async () => {
    const worker = navigator.serviceWorker;
    if (!worker) return;
    worker.controller?.postMessage({ type: 'clearSession' });
    const registration = await worker.getRegistration();
    for (const notification of (await registration?.getNotifications()) ?? []) notification.close();
  },
};

let made: PageAccounts | null = null;

/** The page's one registry and session store, made on first use. */
export function pageAccounts(): PageAccounts {
  if (made) return made;
  const registry = new AccountsRegistry({
    storage: localStorage,
    credentials: shellCredentialStore(shell),
    deleteStore: (location) => shell.invoke('core_delete_store', { location }),
    random: crypto,
    persistStorage: async () => {
      if (navigator.storage && !(await navigator.storage.persisted())) await navigator.storage.persist();
    },
  });
  const activeAccount = new ObservableValue(initialActiveAccount(localStorage, registry));
  const sessionStore = new SessionStore({
    connect: () => coreRpc.connect(),
    clients: HalvorClient,
    registry,
    activeAccount,
    page: { navigate: (path) => window.location.assign(path), reload: () => window.location.reload() },
    localStorage,
    sessionStorage,
    pageData: browserPageData,
    excludeInsecureDevices: () => withDefaults(readValue(PREFERENCES_KEY, null)).excludeInsecureSessions,
  });
  made = { registry, sessionStore, activeAccount, atoms: sessionAtoms(sessionStore, activeAccount) };
  return made;
}
