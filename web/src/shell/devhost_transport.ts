import { postCommand, readJsonAnswer, type Fetch } from './command_post';
import { ShellRegistry } from './registry';
import type { CommandArgs, ShellChannel, ShellTransport } from './transport';

/** The mark that the dev host puts into the head of every document it serves. */
export const DEVHOST_MARK = 'meta[name="halvorsine-shell"][content="devhost"]';
/** The dev host's one socket per page, which carries channel messages and shell events. */
const SOCKET_PATH = '/__devhost/socket';
/** Names the page (its socket) on every command, so that channel arguments reach it. */
const PAGE_HEADER = 'X-Halvorsine-Page';

/** What the dev host sends on the socket: the page's id once it is open, then channel messages
 * and shell events (the payload as JSON text), in order. A binary channel message (a picture, a
 * chunk of sound) comes as a binary frame: the channel id in four bytes, most significant
 * first, then the message's bytes. */
type SocketMessage =
  | { page: number }
  | { channel: number; message: string | Uint8Array }
  | { event: string; payload: string };

/** The length of the channel id in front of a binary message. */
const BINARY_HEADER = 4;

function readBinaryMessage(data: ArrayBuffer): SocketMessage | null {
  if (data.byteLength < BINARY_HEADER) return null;
  const channel = new DataView(data).getUint32(0);
  return { channel, message: new Uint8Array(data, BINARY_HEADER) };
}

function readSocketMessage(data: unknown): SocketMessage | null {
  if (data instanceof ArrayBuffer) return readBinaryMessage(data);
  if (typeof data !== 'string') return null;
  let value: unknown;
  try {
    value = JSON.parse(data);
  } catch {
    return null;
  }
  if (typeof value !== 'object' || value === null) return null;
  const message = value as Record<string, unknown>;
  if (typeof message.page === 'number') return { page: message.page };
  if (typeof message.channel === 'number' && typeof message.message === 'string') {
    return { channel: message.channel, message: message.message };
  }
  if (typeof message.event === 'string' && typeof message.payload === 'string') {
    return { event: message.event, payload: message.payload };
  }
  return null;
}

/** What the page's socket reports: each message's data, and its close. */
export interface SocketHandlers {
  message(data: unknown): void;
  close(): void;
}

export type OpenSocket = (url: string, handlers: SocketHandlers) => void;

function openWebSocket(url: string, handlers: SocketHandlers): void {
  const socket = new WebSocket(url);
  socket.binaryType = 'arraybuffer';
  socket.onmessage = (event) => handlers.message(event.data);
  socket.onclose = () => handlers.close();
}

/** Where the page was served from: its scheme and host (with the port). */
export interface PageLocation {
  protocol: string;
  host: string;
}

/** The transport in a browser served by the dev host: commands are the same POSTs as inside the
 * shell (the browser adds the launch cookie), naming the page's socket; channel messages and
 * shell events arrive on that socket. The socket opens with the first command; once it is
 * closed (the dev host stopped), commands fail until the page is loaded again. */
export class DevHostTransport implements ShellTransport {
  private readonly registry = new ShellRegistry();
  private page: Promise<number> | null = null;

  constructor(
    private readonly location: PageLocation = window.location,
    private readonly fetchImpl: Fetch = (input, init) => fetch(input, init),
    private readonly openSocket: OpenSocket = openWebSocket,
  ) {}

  async invoke<T = unknown>(command: string, args: CommandArgs = {}): Promise<T> {
    const page = await this.pageId();
    const response = await postCommand(this.fetchImpl, command, 'application/json', JSON.stringify(args), {
      [PAGE_HEADER]: String(page),
    });
    return readJsonAnswer<T>(response);
  }

  async invokeRaw(command: string, body: Uint8Array): Promise<Uint8Array> {
    const page = await this.pageId();
    const bytes = body as Uint8Array<ArrayBuffer>;
    const response = await postCommand(this.fetchImpl, command, 'application/octet-stream', bytes, {
      [PAGE_HEADER]: String(page),
    });
    return new Uint8Array(await response.arrayBuffer());
  }

  channel<T = string>(onmessage?: (message: T) => void): ShellChannel<T> {
    return this.registry.channel(onmessage);
  }

  listen<T = unknown>(event: string, handler: (payload: T) => void): () => void {
    return this.registry.listen(event, handler);
  }

  private pageId(): Promise<number> {
    this.page ??= this.openPageSocket();
    return this.page;
  }

  private openPageSocket(): Promise<number> {
    return new Promise((resolve, reject) => {
      const scheme = this.location.protocol === 'https:' ? 'wss:' : 'ws:';
      this.openSocket(`${scheme}//${this.location.host}${SOCKET_PATH}`, {
        message: (data) => {
          const message = readSocketMessage(data);
          if (!message) return;
          if ('page' in message) resolve(message.page);
          else if ('channel' in message) this.registry.deliver(message.channel, message.message);
          else this.registry.emit(message.event, message.payload);
        },
        close: () => reject(new Error('the dev host closed the page socket')),
      });
    });
  }
}
