/** The static shape of the proxies, derived from the method table: every method with its
 * argument count, what it answers, and what its watch delivers. Results and events of plain
 * JSON are typed by the caller (`client.roomDetails<RoomDetails>(id)`,
 * `client.watchSession((event: SessionEvent) => …)`). */

import type { ClassName, MethodRow } from './method_table';
import type { ObjectForm } from './object_form';
import type { Remote } from './remote';
import type { RoomListSubscription, WatchSubscription } from './subscription';

type Tuple<N extends number, Acc extends unknown[] = []> = Acc['length'] extends N
  ? Acc
  : Tuple<N, [...Acc, unknown]>;

/** N arguments of which the last O may be left out (they travel as null). */
type Params<N extends number, O extends number> =
  Tuple<N> extends [...infer Required, ...Tuple<O>]
    ? Partial<Tuple<O>> extends infer Optional extends unknown[]
      ? [...Required, ...Optional]
      : never
    : never;

type ParamsOf<R extends MethodRow> = Params<R['args'], R extends { optional: infer O extends number } ? O : 0>;

type WithCallback<N extends number, T> =
  Tuple<N> extends [...infer Before, unknown] ? [...Before, (value: T) => void] : never;

type RowsOf<C> = Extract<MethodRow, { class: C }>;

type CallSignature<R extends MethodRow> = R extends { result: 'bytes' }
  ? (...args: ParamsOf<R>) => Promise<Uint8Array>
  : R extends { result: infer K extends ClassName }
    ? (...args: ParamsOf<R>) => Promise<ProxyTypes[K]>
    : <T = unknown>(...args: ParamsOf<R>) => Promise<T>;

type WatchSignature<R extends MethodRow> = R extends { events: infer K extends ClassName }
  ? (...args: WithCallback<R['args'], ProxyTypes[K]>) => WatchSubscription
  : R extends { subscription: 'roomList' }
    ? <T = unknown>(...args: WithCallback<R['args'], T>) => RoomListSubscription
    : <T = unknown>(...args: WithCallback<R['args'], T>) => WatchSubscription;

type Signature<R extends MethodRow> = R extends { use: 'call' }
  ? CallSignature<R>
  : R extends { use: 'watch' }
    ? WatchSignature<R>
    : <T = unknown>() => T;

/** The methods a proxy of class C has: calls and watches on the object, and accessors. */
export type InstanceMethods<C extends ClassName> = {
  [R in RowsOf<C> as R extends { self: true; use: 'call' | 'watch' | 'accessor' } ? R['method'] : never]: Signature<R>;
};

/** The calls of class C that take no object. */
export type StaticMethods<C extends ClassName> = {
  [R in RowsOf<C> as R extends { self: false; use: 'call' } ? R['method'] : never]: Signature<R>;
};

export interface HalvorClientProxy extends Remote, InstanceMethods<'HalvorClient'> {}
export interface PendingLoginProxy extends Remote, InstanceMethods<'PendingLogin'> {}
export interface QrLoginControlProxy extends Remote, InstanceMethods<'QrLoginControl'> {}
export interface RoomTimelineProxy extends Remote, InstanceMethods<'RoomTimeline'> {}
export interface VerificationFlowProxy extends Remote, InstanceMethods<'VerificationFlow'> {}
export interface CallSessionProxy extends Remote, InstanceMethods<'CallSession'> {}

export interface ProxyTypes {
  HalvorClient: HalvorClientProxy;
  PendingLogin: PendingLoginProxy;
  QrLoginControl: QrLoginControlProxy;
  RoomTimeline: RoomTimelineProxy;
  VerificationFlow: VerificationFlowProxy;
  CallSession: CallSessionProxy;
}

/** A proxy class: constructed from an object form (or its promise), with the static calls of
 * the class. `QrLoginControl` may also be constructed bare, which makes the core object. */
export type ProxyClass<C extends ClassName> = {
  new (source: ObjectForm | PromiseLike<ObjectForm>): ProxyTypes[C];
  readonly className: C;
} & StaticMethods<C> &
  (C extends 'QrLoginControl' ? { new (): ProxyTypes[C] } : unknown);

export type ProxyClasses = { [C in ClassName]: ProxyClass<C> };
