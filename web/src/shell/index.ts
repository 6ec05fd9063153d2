import { SchemeTransport } from './scheme_transport';
import type { ShellTransport } from './transport';

export type { CommandArgs, ShellChannel, ShellTransport } from './transport';

/** The scheme the desktop shell serves the page on. */
export const SHELL_SCHEME = 'halvorsine:';

/** Not running inside the shell: the dev host's transport takes this place. */
class UnavailableTransport implements ShellTransport {
  private fail(): never {
    throw new Error('the desktop shell is not available on this page');
  }
  invoke<T>(): Promise<T> {
    return Promise.reject(new Error('the desktop shell is not available on this page'));
  }
  invokeRaw(): Promise<Uint8Array> {
    return Promise.reject(new Error('the desktop shell is not available on this page'));
  }
  channel(): never {
    return this.fail();
  }
  listen(): never {
    return this.fail();
  }
}

function pickTransport(): ShellTransport {
  if (typeof window !== 'undefined' && window.location.protocol === SHELL_SCHEME) {
    return new SchemeTransport();
  }
  return new UnavailableTransport();
}

/** The page's shell: the same interface whichever transport carries it. */
export const shell: ShellTransport = pickTransport();
