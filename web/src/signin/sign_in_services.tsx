import { createContext, useContext, useMemo, type ReactNode } from 'react';

import { useAccounts, type BrowserTrip, type CurrentSession, type PageAccounts } from '../accounts';
import { openExternal } from '../desktop/external_link';
import { HalvorClient } from '../rpc';
import type { ProxyClass } from '../rpc/proxy_types';
import { shell, type ShellTransport } from '../shell';
import { shellBrowserTrip } from './browser_trip';
import type { RegistrationInfo, ServerInfo } from './login_capabilities';

/** Everything the sign-in screens ask of the core, the session store and the shell. */
export interface SignInServices {
  connect(): Promise<unknown>;
  discover(server: string): Promise<ServerInfo>;
  registrationInfo(homeserverUrl: string): Promise<RegistrationInfo>;
  usernameAvailable(homeserverUrl: string, username: string): Promise<boolean>;
  requestPasswordReset(
    homeserverUrl: string,
    email: string,
    clientSecret: string,
    sendAttempt: number,
  ): Promise<string>;
  resetPassword(
    homeserverUrl: string,
    password: string,
    clientSecret: string,
    sessionId: string,
    logoutDevices: boolean,
  ): Promise<void>;
  passwordSignIn(homeserver: string, username: string, password: string): Promise<CurrentSession>;
  registerAccount(homeserver: string, username: string, password: string): Promise<CurrentSession>;
  /** Single sign-on through the browser, at the identity provider of the id (the server's
   * generic entry for null); `signal` stops waiting for the browser. */
  ssoSignIn(homeserver: string, providerId: string | null, signal: AbortSignal): Promise<CurrentSession>;
  /** Sign-in through the homeserver's OAuth server in the browser; `createAccount` asks it to
   * offer account creation first. `signal` stops waiting for the browser. */
  oauthSignIn(homeserver: string, createAccount: boolean, signal: AbortSignal): Promise<CurrentSession>;
  /** Reads a document of the homeserver (the authorisation server's metadata). */
  fetch(url: string): Promise<Response>;
  openExternal(url: string): Promise<void>;
}

/** How this program describes itself to an OAuth server that it registers with. */
export const APP_INFO = { name: 'Halvorsine', clientUri: 'https://halvorsine.org/' };

export function makeSignInServices(
  accounts: Pick<PageAccounts, 'sessionStore' | 'registry'>,
  clients: ProxyClass<'HalvorClient'>,
  shellTransport: ShellTransport,
  trip: BrowserTrip = shellBrowserTrip(shellTransport),
): SignInServices {
  const { sessionStore, registry } = accounts;
  return {
    connect: () => sessionStore.connect(),
    discover: (server) => clients.discover<ServerInfo>(server),
    registrationInfo: (url) => clients.registrationInfo<RegistrationInfo>(url),
    usernameAvailable: (url, name) => clients.usernameAvailable<boolean>(url, name),
    requestPasswordReset: (url, email, secret, attempt) =>
      clients.requestPasswordReset<string>(url, email, secret, attempt),
    resetPassword: async (url, password, secret, sid, logoutDevices) => {
      await clients.resetPassword(url, password, secret, sid, logoutDevices);
    },
    passwordSignIn: (homeserver, username, password) => sessionStore.passwordSignIn(homeserver, username, password),
    registerAccount: (homeserver, username, password) => sessionStore.registerAccount(homeserver, username, password),
    ssoSignIn: (homeserver, providerId, signal) =>
      sessionStore.browserSignIn(
        (store, redirectUri) => clients.startSsoLogin(homeserver, store, redirectUri, providerId),
        trip,
        signal,
      ),
    oauthSignIn: (homeserver, createAccount, signal) =>
      sessionStore.browserSignIn(
        (store, redirectUri) =>
          clients.startOAuthLogin(homeserver, store, redirectUri, APP_INFO, createAccount, registry.knownClientIds()),
        trip,
        signal,
      ),
    fetch: (url) => fetch(url, { cache: 'no-store' }),
    openExternal: (url) => openExternal(shellTransport, url),
  };
}

const SignInServicesContext = createContext<SignInServices | null>(null);

/** Gives the sign-in screens other services than the page's own (tests, previews). */
export function SignInServicesProvider({ value, children }: { value: SignInServices; children: ReactNode }) {
  return <SignInServicesContext.Provider value={value}>{children}</SignInServicesContext.Provider>;
}

export function useSignInServices(): SignInServices {
  const provided = useContext(SignInServicesContext);
  const accounts = useAccounts();
  return useMemo(() => provided ?? makeSignInServices(accounts, HalvorClient, shell), [provided, accounts]);
}
