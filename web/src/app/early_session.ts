import { currentSessionOf, type AccountEntry, type PageAccounts } from '../accounts';

/** The active account's entry and its client's restore, started as the page's script runs. */
interface EarlySession {
  entry: Promise<AccountEntry | null>;
}

let early: EarlySession | null = null;

/** Reads the active account from the credential store and starts restoring its client at once,
 * while the page draws its first frame; the session gate takes both over (`takeEarlySession`).
 * Nothing starts on the welcome screens, where no account is opened. */
export function startEarlySession({ registry, sessionStore }: PageAccounts, path: string): void {
  if (path.startsWith('/welcome')) return;
  const entry = registry.activeEntry();
  early = { entry };
  entry
    .then((found) => (found ? sessionStore.openSession(currentSessionOf(found), () => {}) : null))
    // The gate opens the same session and reports what failed.
    .catch(() => {});
}

/** The early start, once: the gate's first opening joins it; a retry starts afresh. */
export function takeEarlySession(): EarlySession | null {
  const taken = early;
  early = null;
  return taken;
}
