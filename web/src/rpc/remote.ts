import { disposeWith } from './dispose';
import type { ObjectForm } from './object_form';
import type { WatchSubscription } from './subscription';

/** What a proxy needs of the RPC client: a way to release its handle, now or when the proxy
 * is collected, and a way to start watches of its own. */
export interface RemoteHost {
  track(remote: Remote, held: HeldHandle): void;
  untrack(remote: Remote): void;
  releaseHandle(handle: number): void;
  watch(method: string, target: Remote | null, args: unknown[]): WatchSubscription;
}

/** What the release registry keeps for a proxy: its handle and the watch it started for
 * itself. Nothing here points back to the proxy, so the proxy can be collected. */
export interface HeldHandle {
  handle: number;
  ownWatch?: WatchSubscription;
}

function isPromiseLike(value: unknown): value is PromiseLike<ObjectForm> {
  return typeof (value as { then?: unknown } | null)?.then === 'function';
}

/** The base of every proxy of a live core object. `ready` gives its handle (every call on the
 * proxy awaits it); `props` are the properties that came with the handle; `handle` is null
 * once freed. */
export class Remote {
  readonly ready: Promise<number>;
  props: Record<string, unknown> = {};
  handle: number | null = null;
  /** The client's own session watch (client proxies only). */
  sessionWatch?: WatchSubscription;
  private held?: HeldHandle;
  private freed = false;

  constructor(
    protected readonly host: RemoteHost,
    source?: ObjectForm | PromiseLike<ObjectForm>,
  ) {
    if (source === undefined || source === null) throw new Error('core objects come from the core');
    if (isPromiseLike(source)) {
      this.ready = Promise.resolve(source).then((form) => this.adoptForm(form));
      // Every call awaits `ready` and fails with its error; nobody else has to handle it.
      this.ready.catch(() => {});
    } else {
      this.ready = Promise.resolve(this.adoptForm(source));
    }
  }

  private adoptForm(form: ObjectForm): number {
    const handle = form.$handle;
    this.handle = handle;
    this.props = form.props ?? {};
    if (this.freed) {
      // Freed while the core was still making it: give the handle straight back.
      this.handle = null;
      this.host.releaseHandle(handle);
      return handle;
    }
    this.held = { handle };
    this.host.track(this, this.held);
    this.adopted();
    if (this.sessionWatch) this.held.ownWatch = this.sessionWatch;
    return handle;
  }

  /** Runs once the proxy has its handle; a class that watches something of its own starts it
   * here. */
  protected adopted(): void {}

  /** Ends this proxy's hold on the core object. A second call does nothing. */
  free(): void {
    if (this.freed) return;
    this.freed = true;
    this.sessionWatch?.cancel();
    if (this.handle === null) return;
    this.host.untrack(this);
    this.host.releaseHandle(this.handle);
    this.handle = null;
  }
}
disposeWith(Remote.prototype, 'free');
