import { encodeArguments } from './argument_encoding';
import type { CallPayload, CallReply } from './call_frame';
import { parseEventMessage } from './event_message';
import { ListenerRef, ListenerTable, type EventCallback } from './listener_table';
import { methodDecl } from './method_table';
import { isBytesReference, isObjectForm, isRecord, type ObjectForm } from './object_form';
import { Remote, type HeldHandle, type RemoteHost } from './remote';
import { RpcError, toRpcError } from './rpc_error';
import { RoomListSubscription, WatchSubscription, type SubscriptionKind } from './subscription';

/** The page's connection to the core. */
export interface CoreTransport {
  /** One call: resolves to the decoded reply, rejects with the core's error. */
  call(method: string, self: number | null, payload: CallPayload): Promise<CallReply>;
  /** Forgets a live object; not awaited, failures ignored. */
  release(handle: number): void;
  /** Ends a subscription; not awaited, failures ignored. */
  cancel(listener: number): void;
}

/** Opens the connection; every event message of the core goes to `onEvent`. */
export type CoreTransportFactory = (onEvent: (message: string) => void) => Promise<CoreTransport>;

/** A proxy class as the class table holds it. */
export type RemoteConstructor = new (form: ObjectForm) => Remote;

const LOG = '[halvorsine-core]';

/** The page's RPC client: calls, watches, events, the class table and handle release. The page
 * holds one (`coreRpc`); tests make their own. */
export class CoreRpc implements RemoteHost {
  private factory: CoreTransportFactory | null = null;
  private connection: Promise<CoreTransport> | null = null;
  private readonly listeners = new ListenerTable();
  private readonly classes = new Map<string, RemoteConstructor>();
  private readonly releases = new FinalizationRegistry<HeldHandle>((held) => {
    held.ownWatch?.cancel();
    this.releaseHandle(held.handle);
  });

  /** Installs the connection factory (the desktop one at start-up, another in a browser). */
  installTransport(factory: CoreTransportFactory): void {
    this.factory = factory;
  }

  /** The promise of the connection, opened on first use and kept: every caller awaits the
   * same connection, and a failed one stays failed. */
  connect(): Promise<CoreTransport> {
    if (this.connection) return this.connection;
    if (!this.factory) return Promise.reject(new RpcError('no core transport', { code: 'sdk' }));
    this.connection = this.factory((message) => this.receiveEvent(message));
    return this.connection;
  }

  /** Enters a proxy class into the class table under the core's class name. */
  define(constructor: RemoteConstructor, className: string): void {
    this.classes.set(className, constructor);
  }

  /** Calls `Class.method` on the target (or on no object) and answers its decoded result. */
  call<T = unknown>(method: string, target: Remote | null, args: readonly unknown[]): Promise<T> {
    return this.invoke(method, target, args, true) as Promise<T>;
  }

  private async invoke(method: string, target: Remote | null, args: readonly unknown[], decode: boolean): Promise<unknown> {
    const temporaries: number[] = [];
    try {
      const connection = await this.connect();
      const self = target ? await target.ready : null;
      const payload = await encodeArguments(args, (callback) => this.listeners.add(callback), temporaries);
      let reply: CallReply;
      try {
        reply = await connection.call(method, self, payload);
      } catch (failure) {
        throw toRpcError(failure);
      }
      return decode ? this.decodeResult(method, reply) : JSON.parse(reply.json);
    } finally {
      // A progress stream ends with its call in the core; no cancel is sent for it.
      for (const id of temporaries) this.listeners.remove(id);
    }
  }

  /** Starts a watch: the callback among the arguments gets its listener id before the call
   * goes out, and the subscription is returned at once. */
  watch(method: string, target: Remote | null, args: readonly unknown[], kind?: SubscriptionKind): WatchSubscription {
    const callbackAt = args.findIndex((arg) => typeof arg === 'function');
    if (callbackAt < 0) throw new TypeError(`${method} needs a callback`);
    const decl = methodDecl(method);
    const listener = this.listeners.add(args[callbackAt] as EventCallback, decl?.events !== undefined);
    const sent = args.slice();
    sent[callbackAt] = new ListenerRef(listener);

    const stop = (id: number) => this.stopListener(id);
    const subscription =
      (kind ?? (decl?.subscription === 'roomList' ? 'roomList' : 'plain')) === 'roomList'
        ? new RoomListSubscription(listener, stop, (id, filter) => this.setFilter(id, filter))
        : new WatchSubscription(listener, stop);

    this.call(method, target, sent).catch((error) => {
      this.listeners.remove(listener);
      console.error(`${LOG} ${method} failed`, error);
    });
    return subscription;
  }

  /** A listener for a call's progress that the page can stop itself: `ref` goes among the
   * call's arguments, `stop` tells the core to cancel the work it reports on (an upload),
   * `release` forgets it once the call has ended. */
  progressListener(callback: EventCallback): { ref: ListenerRef; stop(): void; release(): void } {
    const id = this.listeners.add(callback);
    return {
      ref: new ListenerRef(id),
      stop: () => this.stopListener(id),
      release: () => this.listeners.remove(id),
    };
  }

  /** Makes a new core object with no target and answers its raw object form. */
  async create(method: string): Promise<ObjectForm> {
    const form = await this.invoke(method, null, [], false);
    if (!isObjectForm(form)) throw new RpcError(`${method} answered no object`, { code: 'sdk' });
    return form;
  }

  /** Changes the filter of a running room list; a failure is logged, not thrown. */
  async setFilter(listener: number, filter: unknown): Promise<void> {
    try {
      await this.call('RoomListSubscription.setFilter', null, [listener, filter]);
    } catch (error) {
      console.error(`${LOG} setFilter failed`, error);
    }
  }

  /** One text message of the event channel. */
  receiveEvent(message: string): void {
    const parsed = parseEventMessage(message);
    if (!parsed) {
      console.warn(`${LOG} unreadable event message`);
      return;
    }
    const entry = this.listeners.get(parsed.listener);
    if (!entry) return;
    try {
      const value: unknown = JSON.parse(parsed.json);
      entry.callback(entry.decodesObjects ? this.decodeWire(value, []) : value);
    } catch (error) {
      console.error(`${LOG} listener failed`, error);
    }
  }

  track(remote: Remote, held: HeldHandle): void {
    this.releases.register(remote, held, remote);
  }

  untrack(remote: Remote): void {
    this.releases.unregister(remote);
  }

  releaseHandle(handle: number): void {
    this.connect().then(
      (connection) => connection.release(handle),
      () => {},
    );
  }

  private stopListener(listener: number): void {
    this.listeners.remove(listener);
    this.connect().then(
      (connection) => connection.cancel(listener),
      () => {},
    );
  }

  /** Wire markers are read only where the method's result carries a live object or bytes;
   * every other result is plain JSON, whatever keys it holds. */
  private decodeResult(method: string, reply: CallReply): unknown {
    const value: unknown = JSON.parse(reply.json);
    const decl = methodDecl(method);
    if (decl?.result === undefined) return value;
    return this.decodeWire(value, reply.attachments);
  }

  /** Arrays element-wise; `{$handle, $class, …}` becomes a proxy; `{$bytes}` alone becomes
   * its attachment; other objects key-wise; other values as they are. */
  private decodeWire(value: unknown, attachments: readonly Uint8Array[]): unknown {
    if (Array.isArray(value)) return value.map((element) => this.decodeWire(element, attachments));
    if (isObjectForm(value)) return this.makeProxy(value);
    if (isBytesReference(value)) {
      const attachment = attachments[value.$bytes];
      if (!attachment) throw new RpcError(`missing attachment ${value.$bytes}`, { code: 'sdk' });
      return attachment;
    }
    if (isRecord(value)) {
      return Object.fromEntries(
        Object.entries(value).map(([key, element]) => [key, this.decodeWire(element, attachments)]),
      );
    }
    return value;
  }

  private makeProxy(form: ObjectForm): Remote {
    const constructor = this.classes.get(form.$class);
    if (!constructor) {
      // The core registered the object for this page; nothing here will ever hold it.
      if (typeof form.$handle === 'number') this.releaseHandle(form.$handle);
      throw new RpcError(`unknown core class ${form.$class}`, { code: 'sdk' });
    }
    return new constructor(form);
  }
}
