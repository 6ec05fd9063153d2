/** The page's accounts: the registry (local storage and the credential store), the session
 * store with the one live client, and the values views read. */
export type { AccountEntry, Registry, Session, StoreConfig } from './account_entry';
export { AccountsProvider, useAccounts } from './accounts_context';
export { ACTIVE_ACCOUNT_KEY, AccountsRegistry, REGISTRY_KEY } from './accounts_registry';
export { SignInCancelled, type BrowserTrip, type StartBrowserSignIn } from './browser_trip';
export { shellCredentialStore, type CredentialStore } from './credential_store';
export { currentSessionOf, type CurrentSession } from './current_session';
export { normaliseHomeserver } from './normalise_homeserver';
export { ObservableValue } from './observable_value';
export { pageAccounts, sessionAtoms, type PageAccounts, type SessionAtoms } from './page_accounts';
export { DEVICE_NAME, SessionStore, followRegistryChanges, type LoadState, type SessionEvent } from './session_store';
