import { markStartup } from '../app/page_marks';
import type { HalvorClient, PendingLogin } from '../rpc';
import type { ProxyClass } from '../rpc/proxy_types';
import type { WatchSubscription } from '../rpc/subscription';
import { hasSecrets, type Session, type StoreConfig } from './account_entry';
import type { AccountsRegistry } from './accounts_registry';
import {
  redirectAddress,
  SignInCancelled,
  throwIfCancelled,
  unlessCancelled,
  type BrowserTrip,
  type StartBrowserSignIn,
} from './browser_trip';
import { currentSessionOf, type CurrentSession } from './current_session';
import { ObservableValue } from './observable_value';

/** The device name every sign-in of this application gives the server. */
export const DEVICE_NAME = 'Halvorsine Desktop';
/** The largest upload when the server does not say (15 MiB). */
export const DEFAULT_UPLOAD_LIMIT = 15_728_640;
/** Session key: set once an invalid session has reloaded the page in this launch. */
export const SESSION_RELOAD_KEY = 'hv_session_reload_done';

const HOOK_LIMIT_MS = 3_000;
const STOP_SYNC_LIMIT_MS = 3_000;
const LOGOUT_LIMIT_MS = 10_000;

export type LoadState = 'loading' | 'cached' | 'synced';
export type SessionEvent = { type: 'refreshed'; session: Session } | { type: 'invalid'; softLogout: boolean };

/** What the page does as a whole: full navigations and reloads. */
export interface PageControl {
  navigate(path: string): void;
  reload(): void;
}

/** The page data of an account outside the registry, deleted when it signs out. */
export interface PageDataCleaner {
  /** Closes the media cache of the active account (when it is open). */
  closeMediaCache?(): void;
  /** Deletes an IndexedDB database; finishes on success, failure or a blocked deletion alike. */
  deleteDatabase(name: string): Promise<void>;
  /** Tells the service worker that the session ended and closes its notifications. */
  clearServiceWorker(): Promise<void>;
}

export interface SessionStoreDeps {
  /** Opens the core connection (once per page). */
  connect: () => Promise<unknown>;
  clients: ProxyClass<'HalvorClient'>;
  registry: AccountsRegistry;
  activeAccount: ObservableValue<string | null>;
  page: PageControl;
  localStorage: Storage;
  sessionStorage: Storage;
  pageData: PageDataCleaner;
  /** The stored preference handed to the core as `excludeInsecureDevices`. */
  excludeInsecureDevices: () => boolean;
}

/** Waits for the promise at most `ms`; a failure or the deadline both just end the wait. */
function settleWithin(promise: Promise<unknown>, ms: number): Promise<void> {
  return new Promise((resolve) => {
    const timer = setTimeout(resolve, ms);
    promise.then(
      () => {
        clearTimeout(timer);
        resolve();
      },
      () => {
        clearTimeout(timer);
        resolve();
      },
    );
  });
}

function credentialsMissing(): Error {
  return new Error('the saved sign-in of this account was not found in the credential store');
}

/** Owns the one live client of the page: restores the active account, starts its sync, follows
 * token refreshes, stops it, signs accounts in and out, and switches between them. */
export class SessionStore {
  /** The active entry while signed in (in memory only). */
  readonly currentSession = new ObservableValue<CurrentSession | null>(null);
  readonly signedInUserId = new ObservableValue<string | null>(null);
  readonly uploadLimit = new ObservableValue<number>(DEFAULT_UPLOAD_LIMIT);

  private client: HalvorClient | null = null;
  /** The store of the running client: a new sign-in of the same user has a store of its own. */
  private clientLocation: string | null = null;
  private restoring: { location: string; promise: Promise<HalvorClient> } | null = null;
  private subscriptions: WatchSubscription[] = [];
  private readonly beforeSignOut = new Set<() => Promise<unknown>>();
  private readonly invalidListeners = new Set<(softLogout: boolean) => void>();
  private switching = false;

  constructor(private readonly deps: SessionStoreDeps) {}

  connect(): Promise<unknown> {
    return this.deps.connect();
  }

  currentClient(): HalvorClient | null {
    return this.client;
  }

  requireClient(): HalvorClient {
    if (!this.client) throw new Error('Not signed in');
    return this.client;
  }

  /** The client of the session, restored when it is not the running one; `onReady` runs once
   * at its first load state past `loading`. Sessions are told apart by their store, so signing
   * the running account in again opens the new session instead of keeping the old one. */
  async openSession(info: CurrentSession, onReady: () => void): Promise<HalvorClient> {
    await this.connect();
    const current = this.client;
    const location = info.store.location;
    if (current && this.clientLocation === location && this.restoring?.location !== location) {
      this.arrangeReady(current, onReady);
      return current;
    }
    let restoring = this.restoring;
    if (restoring?.location !== location) {
      const record = { location, promise: this.restore(info) };
      this.restoring = restoring = record;
      const forget = () => {
        if (this.restoring === record) this.restoring = null;
      };
      record.promise.then(forget, forget);
    }
    const client = await restoring.promise;
    this.arrangeReady(client, onReady);
    return client;
  }

  /** Stops the current client: hooks, subscriptions, the service worker's state, sync. */
  async stopClient(): Promise<void> {
    await settleWithin(Promise.allSettled([...this.beforeSignOut].map((hook) => hook())), HOOK_LIMIT_MS);
    this.cancelSubscriptions();
    await this.deps.pageData.clearServiceWorker().catch(() => {});
    const client = this.client;
    if (client) await settleWithin(client.stopSync(), STOP_SYNC_LIMIT_MS);
    this.client = null;
    this.clientLocation = null;
  }

  /** Signs an account out (the current one when none is given): ends its server session,
   * deletes its page data and store, and removes it from the registry. Signing the current
   * account out navigates the page. */
  async signOut(userId?: string): Promise<void> {
    const { registry } = this.deps;
    const client = this.client;
    const active = registry.activeUserId();
    const target = userId ?? (client ? userIdOf(client) : null) ?? active;
    const isCurrent = client ? target === userIdOf(client) : target === active;

    if (isCurrent) await this.stopClient();
    if (isCurrent && client) {
      await settleWithin(client.logout(), LOGOUT_LIMIT_MS);
      client.free();
    } else if (target) {
      await this.logoutStoredSession(target);
    }
    if (!target) return;

    await this.deletePageData(target, target === active);
    // The store goes before the entry: an interrupted sign-out leaves an entry that fails to
    // restore and can be signed out again, never a store that nothing points to.
    const store = registry.storeOf(target);
    if (store) await registry.deleteStore(store);
    await registry.remove(target);
    if (isCurrent) {
      this.currentSession.set(null);
      this.signedInUserId.set(null);
      // A full load of "/", which reads the new active account afresh; changing it here would
      // only start restoring it on the page being left. The route guard sends a page without an
      // account to the welcome screen, and only "/" is sure to be served by every host.
      this.deps.page.navigate('/');
    }
  }

  /** Makes another stored account the active one and loads the page for it. */
  async switchAccount(userId: string): Promise<void> {
    const { registry } = this.deps;
    if (this.switching || registry.activeUserId() === userId || !registry.hasAccount(userId)) return;
    this.switching = true;
    await this.stopClient();
    await registry.setActive(userId);
    this.deps.page.navigate('/');
  }

  /** Stops the client without signing out and frees it (another window took over). */
  async close(): Promise<void> {
    const client = this.client;
    await this.stopClient();
    client?.free();
  }

  onBeforeSignOut(hook: () => Promise<unknown>): () => void {
    this.beforeSignOut.add(hook);
    return () => this.beforeSignOut.delete(hook);
  }

  onSessionInvalid(listener: (softLogout: boolean) => void): () => void {
    this.invalidListeners.add(listener);
    return () => this.invalidListeners.delete(listener);
  }

  /** Signs in with a password into a new store; a failure deletes that store. */
  async passwordSignIn(homeserver: string, username: string, password: string): Promise<CurrentSession> {
    await this.connect();
    const store = this.newStore();
    let client: HalvorClient;
    try {
      client = await this.deps.clients.loginPassword(homeserver, username, password, DEVICE_NAME, store);
    } catch (error) {
      await this.deps.registry.deleteStore(store);
      throw error;
    }
    return this.recordSignIn(client, store);
  }

  /** Creates an account and signs it in into a new store; a failure deletes that store. */
  async registerAccount(
    homeserver: string,
    username: string,
    password: string,
    token?: string,
  ): Promise<CurrentSession> {
    await this.connect();
    const store = this.newStore();
    let client: HalvorClient;
    try {
      client = await this.deps.clients.register(homeserver, username, password, DEVICE_NAME, token ?? null, store);
    } catch (error) {
      await this.deps.registry.deleteStore(store);
      throw error;
    }
    return this.recordSignIn(client, store);
  }

  /** Signs in through the system browser (single sign-on, OAuth) into a new store: opens the
   * loopback listener, starts the core's side with its address, sends the browser to the
   * sign-in page, waits for the browser's return and finishes the sign-in with it. A failure,
   * or a cancellation through `signal`, abandons the core's side and deletes the store; a
   * sign-in that completes after the cancellation is ended on the server. */
  async browserSignIn(start: StartBrowserSignIn, trip: BrowserTrip, signal?: AbortSignal): Promise<CurrentSession> {
    await this.connect();
    const store = this.newStore();
    let port: number | null = null;
    let pending: PendingLogin | null = null;
    let client: HalvorClient;
    try {
      throwIfCancelled(signal);
      port = await trip.listen();
      throwIfCancelled(signal);
      pending = await start(store, redirectAddress(port));
      throwIfCancelled(signal);
      await unlessCancelled(trip.open(pending.url<string>()), signal);
      const returned = await unlessCancelled(trip.wait(port), signal);
      client = await pending.finish(returned, DEVICE_NAME);
      pending.free();
      pending = null;
    } catch (error) {
      if (port !== null) trip.cancel(port);
      if (pending) {
        // A spent sign-in answers null; one still waiting forgets what the browser brings back.
        await pending.abort().catch(() => {});
        pending.free();
      }
      await this.deps.registry.deleteStore(store);
      throw error;
    }
    if (signal?.aborted) {
      await this.discardSignIn(client, store);
      throw new SignInCancelled();
    }
    return this.recordSignIn(client, store);
  }

  /** Makes a session the page's current one (the sign-in screens, before they navigate). */
  setCurrentSession(value: CurrentSession): void {
    this.currentSession.set(value);
  }

  /** Asks the server's largest upload once the session is open; falls back to 15 MiB. */
  async loadUploadLimit(client: HalvorClient): Promise<void> {
    try {
      const capabilities = await client.serverCapabilities<{ uploadSize?: number | null }>();
      this.uploadLimit.set(
        typeof capabilities?.uploadSize === 'number' ? capabilities.uploadSize : DEFAULT_UPLOAD_LIMIT,
      );
    } catch {
      this.uploadLimit.set(DEFAULT_UPLOAD_LIMIT);
    }
  }

  /** Another window wrote the registry: a newer token for our user is handed to the client. */
  async registryChanged(): Promise<void> {
    const client = this.client;
    if (!client) return;
    try {
      const entry = await this.deps.registry.entry(userIdOf(client));
      if (entry && hasSecrets(entry) && entry.session.accessToken !== sessionOf(client)?.accessToken) {
        await client.adoptSession(entry.session);
      }
    } catch {
      // The client keeps the tokens it has.
    }
  }

  private newStore(): StoreConfig {
    const store = this.deps.registry.newStoreConfig();
    if (this.deps.excludeInsecureDevices()) store.excludeInsecureDevices = true;
    return store;
  }

  /** Keeps a finished sign-in in the registry and frees the client; the signed-in client is
   * restored from the registry by the route guard. A sign-in that cannot be kept is ended on
   * the server, so no session is left behind that nobody holds the tokens of. */
  private async recordSignIn(client: HalvorClient, store: StoreConfig): Promise<CurrentSession> {
    const session = sessionOf(client);
    try {
      if (!session) throw new Error('the sign-in answered no session');
      await this.deps.registry.saveSignIn(session, store);
    } catch (error) {
      await this.discardSignIn(client, store);
      throw error;
    }
    client.free();
    return currentSessionOf({ session, store });
  }

  /** Ends a new sign-in that the page will not keep: its session on the server, its store. */
  private async discardSignIn(client: HalvorClient, store: StoreConfig): Promise<void> {
    await settleWithin(client.logout(), LOGOUT_LIMIT_MS);
    client.free();
    await this.deps.registry.deleteStore(store);
  }

  private async restore(info: CurrentSession): Promise<HalvorClient> {
    if (!hasSecrets(info)) throw credentialsMissing();
    const previous = this.client;
    if (previous) {
      await this.stopClient();
      previous.free();
    }
    const store: StoreConfig = { ...info.store };
    if (this.deps.excludeInsecureDevices()) store.excludeInsecureDevices = true;
    const client = await this.deps.clients.restore(info.session, store);
    markStartup('client-restored');
    try {
      this.client = client;
      this.clientLocation = store.location;
      await this.deps.registry.setActive(info.userId);
      this.deps.activeAccount.set(info.userId);
      this.currentSession.set(info);
      this.subscriptions.push(client.watchSession((event: SessionEvent) => void this.onSessionEvent(client, event)));
      await client.startSync();
      markStartup('sync-started');
      return client;
    } catch (error) {
      // Nothing half-open stays behind: a retry restores afresh.
      this.cancelSubscriptions();
      if (this.client === client) {
        this.client = null;
        this.clientLocation = null;
      }
      client.free();
      throw error;
    }
  }

  private async onSessionEvent(client: HalvorClient, event: SessionEvent): Promise<void> {
    if (event?.type === 'refreshed') {
      await this.deps.registry.updateSession(event.session).catch((error) => {
        console.error('[auth] could not store the refreshed session', error);
      });
      const current = this.currentSession.get();
      if (current && current.userId === event.session.userId) {
        this.currentSession.set(currentSessionOf({ session: event.session, store: current.store }));
      }
      return;
    }
    if (event?.type !== 'invalid') return;
    const userId = userIdOf(client);
    const stored = await this.deps.registry.entry(userId).catch(() => null);
    const signedInElsewhere = stored !== null && stored.session.accessToken !== sessionOf(client)?.accessToken;
    if (signedInElsewhere && this.deps.sessionStorage.getItem(SESSION_RELOAD_KEY) === null) {
      // Another window signed this account in again; the page picks up its tokens. Once per
      // launch only: a second invalid session signs out instead of reloading in a loop.
      this.deps.sessionStorage.setItem(SESSION_RELOAD_KEY, '1');
      this.deps.page.reload();
      return;
    }
    for (const listener of [...this.invalidListeners]) listener(event.softLogout);
  }

  private arrangeReady(client: HalvorClient, onReady: () => void): void {
    let fired = false;
    const subscription = client.watchLoadState((state: LoadState) => {
      if (fired || state === 'loading') return;
      fired = true;
      setTimeout(() => subscription.cancel(), 0);
      onReady();
    });
    this.subscriptions.push(subscription);
  }

  private cancelSubscriptions(): void {
    const subscriptions = this.subscriptions;
    this.subscriptions = [];
    for (const subscription of subscriptions) subscription.cancel();
  }

  private async logoutStoredSession(userId: string): Promise<void> {
    try {
      const entry = await this.deps.registry.entry(userId);
      if (!entry || !hasSecrets(entry)) return;
      await this.connect();
      await this.deps.clients.logoutSession(entry.session);
    } catch {
      // The server session may outlive us; the account is removed here all the same.
    }
  }

  private async deletePageData(userId: string, isActive: boolean): Promise<void> {
    const { pageData, localStorage } = this.deps;
    if (isActive) pageData.closeMediaCache?.();
    await pageData.deleteDatabase(`hv-media-cache-${userId}`).catch(() => {});
    const suffix = `::${userId}`;
    const keys: string[] = [];
    for (let i = 0; i < localStorage.length; i++) {
      const key = localStorage.key(i);
      if (key?.endsWith(suffix)) keys.push(key);
    }
    for (const key of keys) localStorage.removeItem(key);
  }
}

function userIdOf(client: HalvorClient): string {
  return client.userId<string>();
}

function sessionOf(client: HalvorClient): Session | null {
  return (client.session<Session | null>() ?? null) as Session | null;
}

/** Follows registry writes of other windows of the page. Answers the remover. */
export function followRegistryChanges(win: Window, registryKey: string, sessionStore: SessionStore): () => void {
  const onStorage = (event: StorageEvent) => {
    if (event.key === registryKey) void sessionStore.registryChanged();
  };
  win.addEventListener('storage', onStorage);
  return () => win.removeEventListener('storage', onStorage);
}
