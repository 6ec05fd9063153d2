import type { ShellTransport } from '../shell';
import { decodeReplyFrame, encodeCallFrame } from './call_frame';
import type { CoreTransportFactory } from './core_rpc';

/** The connection through the shell: an event channel handed over with `rpc_connect` (once per
 * page load: the core drops every object and subscription of an earlier page when it handles
 * it), calls as binary frames through `rpc_call`, releases and cancels as plain commands. */
export function desktopConnection(shell: ShellTransport): CoreTransportFactory {
  return async (onEvent) => {
    const events = shell.channel<string>(onEvent);
    await shell.invoke('rpc_connect', { events });
    return {
      call: async (method, self, payload) =>
        decodeReplyFrame(await shell.invokeRaw('rpc_call', encodeCallFrame(method, self, payload))),
      release: (handle) => {
        shell.invoke('rpc_release', { handle }).catch(() => {});
      },
      cancel: (listener) => {
        shell.invoke('rpc_cancel', { listener }).catch(() => {});
      },
    };
  };
}
