/** A listener id travelling as an argument: it encodes as the bare number. */
export class ListenerRef {
  constructor(readonly id: number) {}
}

export type EventCallback = (value: unknown) => void;

/** How a listener's events are read: as plain JSON, or with live objects turned into proxies
 * (only for streams whose items are live objects). */
export interface ListenerEntry {
  callback: EventCallback;
  decodesObjects: boolean;
}

/** The page's listeners by id. One counter for the whole page hands out the ids, from 1, one
 * for every callback given as an argument. */
export class ListenerTable {
  private nextId = 1;
  private readonly entries = new Map<number, ListenerEntry>();

  add(callback: EventCallback, decodesObjects = false): number {
    const id = this.nextId++;
    this.entries.set(id, { callback, decodesObjects });
    return id;
  }

  get(id: number): ListenerEntry | undefined {
    return this.entries.get(id);
  }

  remove(id: number): void {
    this.entries.delete(id);
  }

  has(id: number): boolean {
    return this.entries.has(id);
  }
}
