import { disposeWith } from './dispose';

/** A running watch: its listener id, and whether it was cancelled. Cancelling (once) stops the
 * stream in the core; events still in flight for it are dropped. */
export class WatchSubscription {
  cancelled = false;

  constructor(
    readonly listener: number,
    private readonly stop: (listener: number) => void,
  ) {}

  cancel(): void {
    if (this.cancelled) return;
    this.cancelled = true;
    this.stop(this.listener);
  }

  free(): void {
    this.cancel();
  }
}
disposeWith(WatchSubscription.prototype, 'free');

/** The room list's subscription, whose filter can change while it runs. */
export class RoomListSubscription extends WatchSubscription {
  constructor(
    listener: number,
    stop: (listener: number) => void,
    private readonly applyFilter: (listener: number, filter: unknown) => Promise<void>,
  ) {
    super(listener, stop);
  }

  setFilter(filter: unknown): Promise<void> {
    return this.applyFilter(this.listener, filter);
  }
}

export type SubscriptionKind = 'plain' | 'roomList';
