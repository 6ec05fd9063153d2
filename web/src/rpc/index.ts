/** The page's one way to the core: `coreRpc` and the proxies of the core's live classes. */
import { CoreRpc } from './core_rpc';
import { defineProxies } from './proxies';
import type { ProxyTypes } from './proxy_types';

export { CoreRpc, type CoreTransport, type CoreTransportFactory } from './core_rpc';
export { desktopConnection } from './desktop_connection';
export { applyListDiff, type ListDiff } from './list_diff';
export { ListenerRef } from './listener_table';
export { METHOD_TABLE, type ClassName, type MethodDecl } from './method_table';
export type { ObjectForm } from './object_form';
export type { ProxyTypes } from './proxy_types';
export { Remote } from './remote';
export { RpcError, toRpcError } from './rpc_error';
export { RoomListSubscription, WatchSubscription } from './subscription';

/** The page's RPC client; start-up installs its connection factory. */
export const coreRpc = new CoreRpc();

export const { HalvorClient, PendingLogin, QrLoginControl, RoomTimeline, VerificationFlow, CallSession } =
  defineProxies(coreRpc);

export type HalvorClient = ProxyTypes['HalvorClient'];
export type PendingLogin = ProxyTypes['PendingLogin'];
export type QrLoginControl = ProxyTypes['QrLoginControl'];
export type RoomTimeline = ProxyTypes['RoomTimeline'];
export type VerificationFlow = ProxyTypes['VerificationFlow'];
export type CallSession = ProxyTypes['CallSession'];
