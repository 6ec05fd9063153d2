import type { ShellTransport } from '../shell';
import type { AccountSecrets } from './account_entry';

/** The operating system's protected store of secrets, one text per key. */
export interface CredentialStore {
  get(key: string): Promise<string | null>;
  set(key: string, secret: string): Promise<void>;
  delete(key: string): Promise<void>;
}

/** The credential store the desktop shell offers (libsecret on Linux). */
export function shellCredentialStore(shell: ShellTransport): CredentialStore {
  return {
    get: async (key) => {
      const secret = await shell.invoke<string | null>('credential_get', { key });
      return typeof secret === 'string' ? secret : null;
    },
    set: async (key, secret) => {
      await shell.invoke('credential_set', { key, secret });
    },
    delete: async (key) => {
      await shell.invoke('credential_delete', { key });
    },
  };
}

/** The credential entry of an account: one per account, named by its user id. */
export function accountCredentialKey(userId: string): string {
  return `account:${userId}`;
}

/** Reads an account's secrets; a missing or unreadable entry gives null. */
export function parseSecrets(text: string | null): AccountSecrets | null {
  if (text === null) return null;
  try {
    const value = JSON.parse(text) as Partial<AccountSecrets> | null;
    if (typeof value?.accessToken !== 'string' || typeof value.passphrase !== 'string') return null;
    const secrets: AccountSecrets = { accessToken: value.accessToken, passphrase: value.passphrase };
    if (typeof value.refreshToken === 'string') secrets.refreshToken = value.refreshToken;
    return secrets;
  } catch {
    return null;
  }
}
