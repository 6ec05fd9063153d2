import { ShellRegistry } from './registry';
import type { CommandArgs, ShellChannel, ShellTransport } from './transport';

/** Where the shell's commands live on the page's own origin. */
const COMMAND_PATH = '/__ipc/';
/** Marks a command request as the page's own; see the shell's origin check. */
const MARKER_HEADER = 'X-Halvorsine-Ipc';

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

type Fetch = typeof fetch;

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
    const response = await this.post(command, 'application/json', JSON.stringify(args));
    const text = await response.text();
    return (text === '' ? null : JSON.parse(text)) as T;
  }

  async invokeRaw(command: string, body: Uint8Array): Promise<Uint8Array> {
    const response = await this.post(command, 'application/octet-stream', body as Uint8Array<ArrayBuffer>);
    return new Uint8Array(await response.arrayBuffer());
  }

  channel<T = string>(onmessage?: (message: T) => void): ShellChannel<T> {
    return this.registry.channel(onmessage);
  }

  listen<T = unknown>(event: string, handler: (payload: T) => void): () => void {
    return this.registry.listen(event, handler);
  }

  private async post(command: string, contentType: string, body: BodyInit): Promise<Response> {
    const response = await this.fetchImpl(COMMAND_PATH + encodeURIComponent(command), {
      method: 'POST',
      headers: { 'Content-Type': contentType, [MARKER_HEADER]: '1' },
      body,
    });
    if (!response.ok) throw await response.text();
    return response;
  }
}
