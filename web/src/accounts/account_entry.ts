/** A signed-in account as the page keeps it: the core's session record and the configuration
 * of the account's encrypted store. */

export interface Session {
  homeserverUrl: string;
  userId: string;
  deviceId: string;
  accessToken: string;
  refreshToken?: string | null;
  oauthClientId?: string | null;
}

export interface StoreConfig {
  /** One plain directory name inside the application's data directory. */
  location: string;
  /** The store key: canonical base64 of 32 random bytes. */
  passphrase: string;
  excludeInsecureDevices?: boolean;
}

export interface AccountEntry {
  session: Session;
  store: StoreConfig;
}

/** Every account by user id, and which one is active. */
export interface Registry {
  active: string | null;
  accounts: Record<string, AccountEntry>;
}

/** The fields that never go into local storage: they live in the credential store. */
export interface AccountSecrets {
  accessToken: string;
  refreshToken?: string | null;
  passphrase: string;
}

export function emptyRegistry(): Registry {
  return { active: null, accounts: {} };
}

/** An entry whose secrets could not be found has empty ones; it cannot be restored. */
export function hasSecrets(entry: AccountEntry): boolean {
  return entry.session.accessToken !== '' && entry.store.passphrase !== '';
}

export function secretsOf(entry: AccountEntry): AccountSecrets {
  const secrets: AccountSecrets = { accessToken: entry.session.accessToken, passphrase: entry.store.passphrase };
  if (entry.session.refreshToken) secrets.refreshToken = entry.session.refreshToken;
  return secrets;
}
