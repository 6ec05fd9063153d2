import { useEffect, useRef, useState } from 'react';

import { SignInCancelled, type CurrentSession } from '../accounts';
import type { SignInServices } from './sign_in_services';

/** A single sign-on started from a form: which button waits for the browser, why the last
 * attempt failed, and the way to stop waiting. */
export interface SsoSignIn {
  /** The provider whose sign-in waits in the browser (`id` null for the server's generic
   * entry); null when none waits. */
  waiting: { id: string | null } | null;
  error: string | null;
  start(id: string | null): void;
  cancel(): void;
}

/** Runs one single sign-on at a time. A success hands the session on (the screen navigates
 * away); a failure shows `failureText` of it; cancelling, or leaving the form, stops waiting
 * for the browser and shows nothing. */
export function useSsoSignIn(
  homeserver: string,
  services: SignInServices,
  onSignedIn: (value: CurrentSession) => void,
  failureText: (failure: unknown) => string,
): SsoSignIn {
  return useBrowserSignIn((id, signal) => services.ssoSignIn(homeserver, id, signal), onSignedIn, failureText);
}

/** The OAuth sign-in through the browser, run as a single sign-on is (its `start` takes null);
 * `createAccount` asks the server to offer account creation first. */
export function useOAuthSignIn(
  homeserver: string,
  services: SignInServices,
  createAccount: boolean,
  onSignedIn: (value: CurrentSession) => void,
  failureText: (failure: unknown) => string,
): SsoSignIn {
  return useBrowserSignIn(
    (_id, signal) => services.oauthSignIn(homeserver, createAccount, signal),
    onSignedIn,
    failureText,
  );
}

function useBrowserSignIn(
  signIn: (id: string | null, signal: AbortSignal) => Promise<CurrentSession>,
  onSignedIn: (value: CurrentSession) => void,
  failureText: (failure: unknown) => string,
): SsoSignIn {
  const [waiting, setWaiting] = useState<{ id: string | null } | null>(null);
  const [error, setError] = useState<string | null>(null);
  const attempt = useRef<AbortController | null>(null);

  useEffect(() => () => attempt.current?.abort(), []);

  const run = async (id: string | null, controller: AbortController) => {
    try {
      const value = await signIn(id, controller.signal);
      if (attempt.current === controller) onSignedIn(value);
    } catch (failure) {
      // A cancelled attempt has already given the form back; a newer one owns it now.
      if (attempt.current !== controller) return;
      attempt.current = null;
      setWaiting(null);
      if (!(failure instanceof SignInCancelled)) setError(failureText(failure));
    }
  };

  return {
    waiting,
    error,
    start: (id) => {
      if (attempt.current) return;
      const controller = new AbortController();
      attempt.current = controller;
      setWaiting({ id });
      setError(null);
      void run(id, controller);
    },
    cancel: () => {
      attempt.current?.abort();
      attempt.current = null;
      setWaiting(null);
    },
  };
}
