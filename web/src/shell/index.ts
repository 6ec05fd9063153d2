import { DEVHOST_MARK, DevHostTransport } from './devhost_transport';
import { SchemeTransport } from './scheme_transport';
import type { ShellTransport } from './transport';

export type { CommandArgs, ShellChannel, ShellTransport } from './transport';

/** The scheme the desktop shell serves the page on. */
export const SHELL_SCHEME = 'halvorsine:';

/** Neither inside the shell nor served by the dev host (unit tests, a bare Vite server). */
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
  if (typeof document !== 'undefined' && document.querySelector(DEVHOST_MARK)) {
    return new DevHostTransport();
  }
  return new UnavailableTransport();
}

/** The page's shell: the same interface whichever transport carries it. */
export const shell: ShellTransport = pickTransport();
