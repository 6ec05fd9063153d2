import { postCommand, readJsonAnswer, type Fetch } from './command_post';
import { ShellRegistry } from './registry';
import type { CommandArgs, ShellChannel, ShellTransport } from './transport';

/** What the shell calls to reach the page: channel messages and events. */
export interface ShellReceiver {
  deliver(channel: number, message: unknown): void;
  emit(event: string, payloadJson: string): void;
}

declare global {
  interface Window {
    __halvorsineShell?: ShellReceiver;
  }
}

/** The transport inside the desktop shell: commands are same-origin POSTs on the custom
 * scheme; channel messages and events arrive through `window.__halvorsineShell`. */
export class SchemeTransport implements ShellTransport {
  private readonly registry = new ShellRegistry();

  constructor(
    private readonly fetchImpl: Fetch = (input, init) => fetch(input, init),
    target: { __halvorsineShell?: ShellReceiver } = window,
  ) {
    target.__halvorsineShell = {
      deliver: (channel, message) => this.registry.deliver(channel, message),
      emit: (event, payloadJson) => this.registry.emit(event, payloadJson),
    };
  }

  async invoke<T = unknown>(command: string, args: CommandArgs = {}): Promise<T> {
    return readJsonAnswer<T>(await postCommand(this.fetchImpl, command, 'application/json', JSON.stringify(args)));
  }

  async invokeRaw(command: string, body: Uint8Array): Promise<Uint8Array> {
    const bytes = body as Uint8Array<ArrayBuffer>;
    const response = await postCommand(this.fetchImpl, command, 'application/octet-stream', bytes);
    return new Uint8Array(await response.arrayBuffer());
  }

  channel<T = string>(onmessage?: (message: T) => void): ShellChannel<T> {
    return this.registry.channel(onmessage);
  }

  listen<T = unknown>(event: string, handler: (payload: T) => void): () => void {
    return this.registry.listen(event, handler);
  }
}
