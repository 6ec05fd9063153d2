import type { ShellChannel } from './transport';

/** The page's channels and event listeners, which the shell reaches by id and by name. */
export class ShellRegistry {
  private nextChannelId = 1;
  private readonly channels = new Map<number, (message: unknown) => void>();
  private readonly listeners = new Map<string, Set<(payload: unknown) => void>>();

  channel<T>(onmessage: (message: T) => void = () => {}): ShellChannel<T> {
    const id = this.nextChannelId++;
    const channels = this.channels;
    const made: ShellChannel<T> = {
      id,
      onmessage,
      close: () => channels.delete(id),
      toJSON: () => ({ $channel: id }),
    };
    channels.set(id, (message) => made.onmessage(message as T));
    return made;
  }

  listen<T>(event: string, handler: (payload: T) => void): () => void {
    let handlers = this.listeners.get(event);
    if (!handlers) {
      handlers = new Set();
      this.listeners.set(event, handlers);
    }
    const entry = handler as (payload: unknown) => void;
    handlers.add(entry);
    return () => {
      handlers.delete(entry);
    };
  }

  /** A message from the shell for one channel; a channel that is gone drops it. */
  deliver(channel: number, message: unknown): void {
    this.channels.get(channel)?.(message);
  }

  /** A shell event with its payload as JSON text. */
  emit(event: string, payloadJson: string): void {
    const handlers = this.listeners.get(event);
    if (!handlers) return;
    let payload: unknown = null;
    try {
      payload = JSON.parse(payloadJson);
    } catch {
      payload = null;
    }
    for (const handler of [...handlers]) handler(payload);
  }
}
