/** A stand-in core for tests: answers calls through a handler, records releases and cancels,
 * and sends event messages to the page as the channel would. */
import type { CallPayload, CallReply } from './call_frame';
import type { CoreTransport, CoreTransportFactory } from './core_rpc';

export interface ReceivedCall {
  method: string;
  self: number | null;
  args: unknown[];
  blobs: Uint8Array[];
}

/** What a handler answers: a JSON value (with attachments), or it throws the core's error. */
export interface FakeAnswer {
  json: unknown;
  attachments?: Uint8Array[];
}

export type FakeHandler = (call: ReceivedCall) => FakeAnswer | Promise<FakeAnswer>;

export class FakeCore {
  readonly calls: ReceivedCall[] = [];
  readonly released: number[] = [];
  readonly cancelled: number[] = [];
  connects = 0;
  private sendEvent: ((message: string) => void) | null = null;

  constructor(public handler: FakeHandler = () => ({ json: null })) {}

  readonly factory: CoreTransportFactory = async (onEvent) => {
    this.connects++;
    this.sendEvent = onEvent;
    const transport: CoreTransport = {
      call: (method, self, payload) => this.answer(method, self, payload),
      release: (handle) => this.released.push(handle),
      cancel: (listener) => this.cancelled.push(listener),
    };
    return transport;
  };

  /** Sends one event message ("id:json") on the channel. */
  emit(message: string): void {
    if (!this.sendEvent) throw new Error('not connected');
    this.sendEvent(message);
  }

  /** The calls made to one method. */
  callsTo(method: string): ReceivedCall[] {
    return this.calls.filter((call) => call.method === method);
  }

  private async answer(method: string, self: number | null, payload: CallPayload): Promise<CallReply> {
    const call: ReceivedCall = { method, self, args: JSON.parse(payload.args), blobs: payload.blobs };
    this.calls.push(call);
    const answer = await this.handler(call);
    return { json: JSON.stringify(answer.json), attachments: answer.attachments ?? [] };
  }
}
