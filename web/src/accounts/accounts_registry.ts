import {
  emptyRegistry,
  hasSecrets,
  secretsOf,
  type AccountEntry,
  type AccountSecrets,
  type Registry,
  type Session,
  type StoreConfig,
} from './account_entry';
import { accountCredentialKey, parseSecrets, type CredentialStore } from './credential_store';
import { newStoreConfig, type RandomSource } from './store_config';

/** The registry's non-secret part, as one JSON text. */
export const REGISTRY_KEY = 'halvorsine.accounts';
/** The older single-account record, read once and then removed. */
export const LEGACY_ACCOUNT_KEY = 'halvorsine.account';
/** The active user id as plain text, rewritten with every save. */
export const ACTIVE_ACCOUNT_KEY = 'hv_active_account';
/** Followed by a homeserver URL: the OAuth client id issued to us there (a public value). */
export const CLIENT_ID_KEY_PREFIX = 'hv_oidc_client_id_';

export interface RegistryDeps {
  storage: Storage;
  credentials: CredentialStore;
  /** The shell's store deletion (`core_delete_store`). */
  deleteStore: (location: string) => Promise<unknown>;
  random: RandomSource;
  /** Asks the browser to keep the page's storage (failures are the caller's to ignore). */
  persistStorage?: () => Promise<unknown>;
}

interface StoredRead {
  registry: Registry;
  /** Secrets found inside the local-storage text (the older layout), by user id. */
  inlineSecrets: Map<string, AccountSecrets>;
  fromLegacyRecord: boolean;
}

const LOG = '[auth]';

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

function text(value: unknown): string | undefined {
  return typeof value === 'string' ? value : undefined;
}

/** One stored entry, with any secrets it still carries; null when it is not an entry. */
function readEntry(value: unknown): { entry: AccountEntry; secrets: AccountSecrets | null } | null {
  if (!isRecord(value) || !isRecord(value.session) || !isRecord(value.store)) return null;
  const s = value.session;
  const st = value.store;
  const userId = text(s.userId);
  const homeserverUrl = text(s.homeserverUrl);
  const deviceId = text(s.deviceId);
  const location = text(st.location);
  if (!userId || !homeserverUrl || deviceId === undefined || !location) return null;
  const session: Session = { homeserverUrl, userId, deviceId, accessToken: '' };
  if (text(s.oauthClientId)) session.oauthClientId = text(s.oauthClientId);
  const store: StoreConfig = { location, passphrase: '' };
  if (typeof st.excludeInsecureDevices === 'boolean') store.excludeInsecureDevices = st.excludeInsecureDevices;
  const accessToken = text(s.accessToken);
  const passphrase = text(st.passphrase);
  let secrets: AccountSecrets | null = null;
  if (accessToken && passphrase) {
    secrets = { accessToken, passphrase };
    if (text(s.refreshToken)) secrets.refreshToken = text(s.refreshToken);
  }
  return { entry: { session, store }, secrets };
}

function withSecrets(entry: AccountEntry, secrets: AccountSecrets | null): AccountEntry {
  if (!secrets) return entry;
  const session: Session = { ...entry.session, accessToken: secrets.accessToken };
  if (secrets.refreshToken) session.refreshToken = secrets.refreshToken;
  else delete session.refreshToken;
  return { session, store: { ...entry.store, passphrase: secrets.passphrase } };
}

/** The entry as local storage holds it: every secret field left out. */
function publicEntry(entry: AccountEntry) {
  const { accessToken: _a, refreshToken: _r, ...session } = entry.session;
  const { passphrase: _p, ...store } = entry.store;
  return { session, store };
}

/** The page's list of signed-in accounts. Local storage holds the non-secret part; each
 * account's access token, refresh token and store passphrase live in the credential store and
 * are merged back on every read. Nothing is cached: every operation reads, changes and writes
 * back, one operation at a time. */
export class AccountsRegistry {
  private queue: Promise<unknown> = Promise.resolve();

  constructor(private readonly deps: RegistryDeps) {}

  /** The registry with its secrets. Older layouts are converted on the way. */
  load(): Promise<Registry> {
    return this.exclusive(() => this.loadNow());
  }

  /** Writes the whole registry: secrets to the credential store, the rest to local storage. */
  save(registry: Registry): Promise<void> {
    return this.exclusive(() => this.saveNow(registry));
  }

  async list(): Promise<AccountEntry[]> {
    return Object.values((await this.load()).accounts);
  }

  async activeEntry(): Promise<AccountEntry | null> {
    const registry = await this.load();
    return registry.active ? (registry.accounts[registry.active] ?? null) : null;
  }

  async entry(userId: string): Promise<AccountEntry | null> {
    return (await this.load()).accounts[userId] ?? null;
  }

  /** Whether the user has an entry, read without touching the credential store. */
  hasAccount(userId: string): boolean {
    return userId in this.readStored().registry.accounts;
  }

  /** The store of the user's entry without its passphrase, read without touching the
   * credential store. */
  storeOf(userId: string): StoreConfig | null {
    return this.readStored().registry.accounts[userId]?.store ?? null;
  }

  /** The active user id as stored, read without touching the credential store. */
  activeUserId(): string | null {
    return this.readStored().registry.active;
  }

  /** Stores the entry under its user id and makes that user active. */
  put(entry: AccountEntry): Promise<void> {
    return this.exclusive(() => this.putNow(entry));
  }

  /** Replaces the session of an existing entry; without an entry nothing changes. */
  updateSession(session: Session): Promise<void> {
    return this.exclusive(async () => {
      const registry = await this.loadNow();
      const existing = registry.accounts[session.userId];
      if (!existing) return;
      const entry: AccountEntry = { session: { ...session }, store: existing.store };
      await this.writeSecrets(entry);
      registry.accounts[session.userId] = entry;
      this.writePublic(registry);
    });
  }

  /** Makes an existing entry active; an unknown user changes nothing. */
  setActive(userId: string): Promise<void> {
    return this.exclusive(async () => {
      const { registry } = this.readStored();
      if (!registry.accounts[userId]) return;
      registry.active = userId;
      this.writePublic(registry);
    });
  }

  /** Deletes the entry and its secrets. When it was active, the first remaining account (in
   * stored order) becomes active, or none. Answers the removed entry. */
  remove(userId: string): Promise<AccountEntry | null> {
    return this.exclusive(async () => {
      const { registry, inlineSecrets } = this.readStored();
      const removed = registry.accounts[userId];
      if (!removed) return null;
      const secrets = inlineSecrets.get(userId) ?? (await this.readSecrets(userId).catch(() => null));
      delete registry.accounts[userId];
      if (registry.active === userId) registry.active = Object.keys(registry.accounts)[0] ?? null;
      this.writePublic(registry);
      await this.deleteSecrets(userId);
      return withSecrets(removed, secrets);
    });
  }

  newStoreConfig(): StoreConfig {
    return newStoreConfig(this.deps.random);
  }

  /** Deletes an account's store directory; every failure is ignored. */
  async deleteStore(store: StoreConfig): Promise<void> {
    try {
      await this.deps.deleteStore(store.location);
    } catch {
      // A store that cannot be deleted now stays on disk; nothing else depends on it.
    }
  }

  /** Records a finished sign-in: the new entry becomes active, and an older store of the same
   * user is deleted. */
  saveSignIn(session: Session, store: StoreConfig): Promise<void> {
    return this.exclusive(async () => {
      const previous = this.readStored().registry.accounts[session.userId];
      const older = previous && previous.store.location !== store.location ? previous.store : null;
      await this.putNow({ session, store });
      if (session.oauthClientId) {
        this.deps.storage.setItem(CLIENT_ID_KEY_PREFIX + session.homeserverUrl, session.oauthClientId);
      }
      this.deps.persistStorage?.().catch(() => {});
      if (older) void this.deleteStore(older);
    });
  }

  /** The OAuth client ids we hold, by homeserver URL. */
  knownClientIds(): Record<string, string> {
    const ids: Record<string, string> = {};
    const storage = this.deps.storage;
    for (let i = 0; i < storage.length; i++) {
      const key = storage.key(i);
      if (!key?.startsWith(CLIENT_ID_KEY_PREFIX)) continue;
      const value = storage.getItem(key);
      if (value) ids[key.slice(CLIENT_ID_KEY_PREFIX.length)] = value;
    }
    return ids;
  }

  private exclusive<T>(task: () => Promise<T>): Promise<T> {
    const run = this.queue.then(task, task);
    this.queue = run.catch(() => {});
    return run;
  }

  private readStored(): StoredRead {
    const storage = this.deps.storage;
    const inlineSecrets = new Map<string, AccountSecrets>();
    const empty = { registry: emptyRegistry(), inlineSecrets, fromLegacyRecord: false };
    try {
      const stored = storage.getItem(REGISTRY_KEY);
      if (stored !== null) {
        const parsed: unknown = JSON.parse(stored);
        if (!isRecord(parsed)) return empty;
        const registry = emptyRegistry();
        const accounts = isRecord(parsed.accounts) ? parsed.accounts : {};
        for (const value of Object.values(accounts)) {
          const read = readEntry(value);
          if (!read) continue;
          registry.accounts[read.entry.session.userId] = read.entry;
          if (read.secrets) inlineSecrets.set(read.entry.session.userId, read.secrets);
        }
        const active = text(parsed.active);
        registry.active = active && registry.accounts[active] ? active : null;
        return { registry, inlineSecrets, fromLegacyRecord: false };
      }
      const legacy = storage.getItem(LEGACY_ACCOUNT_KEY);
      if (legacy === null) return empty;
      const read = readEntry(JSON.parse(legacy));
      if (!read) return empty;
      const userId = read.entry.session.userId;
      if (read.secrets) inlineSecrets.set(userId, read.secrets);
      return {
        registry: { active: userId, accounts: { [userId]: read.entry } },
        inlineSecrets,
        fromLegacyRecord: true,
      };
    } catch {
      return empty;
    }
  }

  private async loadNow(): Promise<Registry> {
    const { registry, inlineSecrets, fromLegacyRecord } = this.readStored();
    const ids = Object.keys(registry.accounts);
    const found = await Promise.all(ids.map((id) => inlineSecrets.get(id) ?? this.readSecrets(id)));
    ids.forEach((id, i) => {
      registry.accounts[id] = withSecrets(registry.accounts[id], found[i]);
    });
    if (inlineSecrets.size > 0 || fromLegacyRecord) {
      // Move secrets out of local storage before anything else is written.
      await this.saveNow(registry);
      if (fromLegacyRecord) this.deps.storage.removeItem(LEGACY_ACCOUNT_KEY);
    }
    return registry;
  }

  private async saveNow(registry: Registry): Promise<void> {
    const before = Object.keys(this.readStored().registry.accounts);
    await Promise.all(Object.values(registry.accounts).map((entry) => this.writeSecrets(entry)));
    this.writePublic(registry);
    await Promise.all(before.filter((id) => !registry.accounts[id]).map((id) => this.deleteSecrets(id)));
  }

  private async putNow(entry: AccountEntry): Promise<void> {
    const { registry } = this.readStored();
    await this.writeSecrets(entry);
    registry.accounts[entry.session.userId] = entry;
    registry.active = entry.session.userId;
    this.writePublic(registry);
  }

  /** Local storage: the registry without secrets, and the active-account mirror. */
  private writePublic(registry: Registry): void {
    const accounts = Object.fromEntries(
      Object.entries(registry.accounts).map(([id, entry]) => [id, publicEntry(entry)]),
    );
    this.deps.storage.setItem(REGISTRY_KEY, JSON.stringify({ active: registry.active, accounts }));
    if (registry.active) this.deps.storage.setItem(ACTIVE_ACCOUNT_KEY, registry.active);
    else this.deps.storage.removeItem(ACTIVE_ACCOUNT_KEY);
  }

  private async readSecrets(userId: string): Promise<AccountSecrets | null> {
    return parseSecrets(await this.deps.credentials.get(accountCredentialKey(userId)));
  }

  /** An entry whose secrets were lost stays without them; nothing empty is written. */
  private async writeSecrets(entry: AccountEntry): Promise<void> {
    if (!hasSecrets(entry)) return;
    await this.deps.credentials.set(accountCredentialKey(entry.session.userId), JSON.stringify(secretsOf(entry)));
  }

  private async deleteSecrets(userId: string): Promise<void> {
    try {
      await this.deps.credentials.delete(accountCredentialKey(userId));
    } catch (error) {
      console.warn(`${LOG} could not delete the stored secrets of a removed account`, error);
    }
  }
}
