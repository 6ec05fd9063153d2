/** The live space state of the signed-in client, bridged once for the whole page: the joined
 * top-level spaces, all joined spaces, and the space graph. Each is one shared subscription:
 * the first view that reads it starts it, further views only count as users, and the last one
 * to go cancels it. A view of another client replaces the subscription of the old one. */
import { useCallback, useSyncExternalStore } from 'react';

import { applyListDiff, type HalvorClient, type ListDiff } from '../rpc';
import type { SpaceNode, SpaceSummary } from '../spaces/records';

type Listener = () => void;

/** One shared live value: started with its first user, stopped with its last. */
export class SharedLive<T> {
  private value: T;
  private received = false;
  private users = 0;
  private stopper: (() => void) | null = null;
  private readonly listeners = new Set<Listener>();

  constructor(
    private readonly initial: T,
    private readonly start: (update: (next: (previous: T) => T) => void) => () => void,
  ) {
    this.value = initial;
  }

  get = (): T => this.value;

  subscribe = (listener: Listener): (() => void) => {
    this.listeners.add(listener);
    if (++this.users === 1) {
      this.stopper = this.start((next) => {
        if (this.users === 0) return;
        this.value = next(this.value);
        this.received = true;
        for (const each of this.listeners) each();
      });
    }
    return () => {
      this.listeners.delete(listener);
      if (--this.users === 0) this.stop();
    };
  };

  /** Ends the subscription whatever its users (the client went away). */
  stop(): void {
    this.stopper?.();
    this.stopper = null;
    this.users = 0;
    this.value = this.initial;
    this.received = false;
  }

  /** Whether the first value has come since the start. */
  get loaded(): boolean {
    return this.received;
  }

  get active(): boolean {
    return this.users > 0;
  }
}

/** A slot that holds one shared value for one client at a time. */
export function perClient<L extends SharedLive<any>>(make: (client: HalvorClient) => L): (client: HalvorClient) => L {
  let held: { client: HalvorClient; live: L } | null = null;
  return (client) => {
    if (held?.client !== client) {
      held?.live.stop();
      held = { client, live: make(client) };
    }
    return held.live;
  };
}

export function useShared<T>(live: SharedLive<T>): T {
  return useSyncExternalStore(useCallback((listener: Listener) => live.subscribe(listener), [live]), live.get);
}

function liveSpaceList(watch: (onBatch: (diffs: ListDiff<SpaceSummary>[]) => void) => { cancel(): void }) {
  return new SharedLive<SpaceSummary[]>([], (update) => {
    const subscription = watch((diffs) => update((list) => applyListDiff(list, Array.isArray(diffs) ? diffs : [])));
    return () => subscription.cancel();
  });
}

export const topLevelSpacesOf = perClient((client) =>
  liveSpaceList((onBatch) => client.watchSpaces<ListDiff<SpaceSummary>[]>(onBatch)),
);

export const allSpacesOf = perClient((client) =>
  liveSpaceList((onBatch) => client.watchAllSpaces<ListDiff<SpaceSummary>[]>(onBatch)),
);

/** The joined top-level spaces, in the core's order. */
export function useTopLevelSpaces(client: HalvorClient): SpaceSummary[] {
  return useShared(topLevelSpacesOf(client));
}

/** Every joined space, sub-spaces included. */
export function useAllSpaces(client: HalvorClient): SpaceSummary[] {
  return useShared(allSpacesOf(client));
}

/** How long the graph waits after a change of the space or room lists before it reloads; a
 * newer change restarts the wait. */
export const GRAPH_RELOAD_DELAY_MS = 150;

export interface SpaceGraphState {
  graph: SpaceNode[];
  loaded: boolean;
}

interface GraphLive extends SharedLive<SpaceGraphState> {
  reloadSoon(): void;
}

function liveGraph(client: HalvorClient): GraphLive {
  let timer: ReturnType<typeof setTimeout> | null = null;
  let update: ((next: (previous: SpaceGraphState) => SpaceGraphState) => void) | null = null;
  let generation = 0;
  const load = () => {
    const mine = ++generation;
    client.spaceGraph<SpaceNode[]>().then(
      (graph) => {
        if (mine === generation && Array.isArray(graph)) update?.(() => ({ graph, loaded: true }));
      },
      // A failed load keeps the previous graph; the next change tries again.
      () => update?.((previous) => ({ ...previous, loaded: true })),
    );
  };
  const reloadSoon = () => {
    if (!update) return;
    if (timer) clearTimeout(timer);
    timer = setTimeout(() => {
      timer = null;
      load();
    }, GRAPH_RELOAD_DELAY_MS);
  };
  const live = new SharedLive<SpaceGraphState>({ graph: [], loaded: false }, (set) => {
    update = set;
    load();
    // Joining or leaving a space, and its children changing, show in the list of all spaces.
    const spaces = allSpacesOf(client);
    const stopFollowing = spaces.subscribe(reloadSoon);
    return () => {
      stopFollowing();
      update = null;
      generation++;
      if (timer) clearTimeout(timer);
      timer = null;
    };
  }) as GraphLive;
  live.reloadSoon = reloadSoon;
  return live;
}

export const spaceGraphOf = perClient(liveGraph);

/** The space graph: per joined room its child links and canonical parent. */
export function useSpaceGraph(client: HalvorClient): SpaceGraphState {
  return useShared(spaceGraphOf(client));
}

/** Asks for a graph reload after a change elsewhere (the room list); bursts of changes end in
 * one reload. */
export function scheduleSpaceGraphReload(client: HalvorClient): void {
  spaceGraphOf(client).reloadSoon();
}
