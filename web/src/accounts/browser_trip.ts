import type { PendingLogin } from '../rpc';
import type { StoreConfig } from './account_entry';

/** One trip through the system browser: a listener on the loopback address that receives the
 * browser's return, and the opener that sends the browser to the sign-in page. */
export interface BrowserTrip {
  /** Opens the listener; answers its port. */
  listen(): Promise<number>;
  /** Opens the address in the browser; resolves once it has been handed over. */
  open(url: string): Promise<void>;
  /** Waits for the browser's return on the port; answers the full address it came back to. */
  wait(port: number): Promise<string>;
  /** Closes a listener that nobody waits on yet. */
  cancel(port: number): void;
}

/** Starts the core's side of a browser sign-in into the store, with the address the browser
 * returns to. */
export type StartBrowserSignIn = (store: StoreConfig, redirectUri: string) => Promise<PendingLogin>;

/** The person stopped waiting for the browser. */
export class SignInCancelled extends Error {
  constructor() {
    super('the sign-in was cancelled');
    this.name = 'SignInCancelled';
  }
}

export function redirectAddress(port: number): string {
  return `http://127.0.0.1:${port}/callback`;
}

/** Fails with `SignInCancelled` once the signal is aborted. */
export function throwIfCancelled(signal?: AbortSignal): void {
  if (signal?.aborted) throw new SignInCancelled();
}

/** The promise's outcome, or `SignInCancelled` as soon as the signal is aborted. A late outcome
 * of the promise is then dropped. */
export function unlessCancelled<T>(promise: Promise<T>, signal?: AbortSignal): Promise<T> {
  if (!signal) return promise;
  promise.catch(() => {});
  return new Promise<T>((resolve, reject) => {
    const onAbort = () => reject(new SignInCancelled());
    if (signal.aborted) return onAbort();
    signal.addEventListener('abort', onAbort, { once: true });
    promise.then(
      (value) => {
        signal.removeEventListener('abort', onAbort);
        resolve(value);
      },
      (error) => {
        signal.removeEventListener('abort', onAbort);
        reject(error);
      },
    );
  });
}
