/** The page-wide side of watching together: the shared video of the running call, the
 * protocol's operations while a call runs, whether the start dialog is open, which video the
 * user chose to load (YouTube sees who watches, so each person decides), and the place on the
 * stage where the player is drawn. */
import { useSyncExternalStore } from 'react';

import type { WatchState } from './watch_state';
import type { WatchOperations } from './watch_together_sync';

export const YOUTUBE_CONSENT_KEY = 'hv_youtube_consent';

/** The placeholder on the stage that the one player is laid over. */
export interface PlayerPlace {
  element: HTMLElement;
  /** The nearest ancestor that clips the placeholder, whose bounds the player keeps to. */
  clip: HTMLElement | null;
  focused: boolean;
  compact: boolean;
  select(): void;
}

export interface WatchTogetherView {
  shared: WatchState | null;
  operations: WatchOperations | null;
  dialogOpen: boolean;
  opened: string | null;
  place: PlayerPlace | null;
}

const EMPTY: WatchTogetherView = { shared: null, operations: null, dialogOpen: false, opened: null, place: null };

class WatchTogetherStore {
  private view = EMPTY;
  private readonly listeners = new Set<() => void>();

  subscribe = (listener: () => void) => {
    this.listeners.add(listener);
    return () => {
      this.listeners.delete(listener);
    };
  };

  get = (): WatchTogetherView => this.view;

  private change(changes: Partial<WatchTogetherView>): void {
    this.view = { ...this.view, ...changes };
    for (const listener of [...this.listeners]) listener();
  }

  /** A call's protocol began: nothing is shared yet. */
  begin(operations: WatchOperations): void {
    this.change({ ...EMPTY, operations, place: this.view.place });
  }

  /** The call ended: no video, no operations. */
  end(): void {
    this.change({ ...EMPTY, place: this.view.place });
  }

  setShared(shared: WatchState | null): void {
    this.change(shared ? { shared } : { shared: null, opened: null });
  }

  open(videoId: string): void {
    this.change({ opened: videoId });
  }

  /** Closes the player for this user only; the others watch on. */
  close(): void {
    this.change({ opened: null });
  }

  setDialogOpen(dialogOpen: boolean): void {
    this.change({ dialogOpen });
  }

  setPlace(place: PlayerPlace | null): void {
    this.change({ place });
  }
}

export const watchTogether = new WatchTogetherStore();

export function useWatchTogether(): WatchTogetherView {
  return useSyncExternalStore(watchTogether.subscribe, watchTogether.get);
}

/** Whether the user has the shared video open in the player. */
export function isOpened(view: WatchTogetherView): boolean {
  return !!view.shared && view.opened === view.shared.videoId;
}
