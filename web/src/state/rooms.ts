/** The client state bridge of the rooms domain: one set of live subscriptions per signed-in
 * client, folded into atoms that every view reads. Nothing here is re-subscribed per view. */
import type { QueryClient } from '@tanstack/react-query';
import { atom, type createStore } from 'jotai';
import { selectAtom } from 'jotai/utils';

import { markStartup } from '../app/page_marks';
import { dropPackQueries, PACK_STATE_TYPES } from '../emoji/pack_types';
import { queryKeys } from '../hooks/query_keys';
import { applyListDiff, type HalvorClient, type ListDiff, type WatchSubscription } from '../rpc';
import type {
  RoomSection,
  RoomSummary,
  RoomTagContent,
  SpaceNode,
  SpaceSummary,
  StateChange,
} from './room_records';

type Store = ReturnType<typeof createStore>;

/** The room list as the core keeps it, knocked and left rooms included. */
export const rawRoomsAtom = atom<RoomSummary[]>([]);
/** Whether a load state other than "loading" has arrived. */
export const roomsLoadedAtom = atom(false);
/** The joined top-level spaces. */
export const spacesAtom = atom<SpaceSummary[]>([]);
/** Every joined space with its child links. */
export const spaceGraphAtom = atom<SpaceNode[]>([]);
/** The custom sections, in stored order. */
export const roomSectionsAtom = atom<RoomSection[]>([]);
/** Room id → the content of its `m.tag` account data. */
export const roomTagsAtom = atom<ReadonlyMap<string, RoomTagContent>>(new Map());
/** Rooms the user left since the page loaded; pruned of ids the lists no longer hold. */
export const leftRoomsAtom = atom<ReadonlySet<string>>(new Set<string>());

function sameValue(a: unknown, b: unknown): boolean {
  if (Array.isArray(a) && Array.isArray(b)) return a.length === b.length && a.every((item, i) => Object.is(item, b[i]));
  return Object.is(a, b);
}

/** Whether two summaries of a room differ at most in when the room was last active: what a
 * message arriving changes in a room the user reads. */
export function sameButActivity(a: RoomSummary, b: RoomSummary): boolean {
  if (a === b) return true;
  const keys = new Set([...Object.keys(a), ...Object.keys(b)]);
  keys.delete('lastActivity');
  return [...keys].every((key) => sameValue(a[key as keyof RoomSummary], b[key as keyof RoomSummary]));
}

function sameRoomsButActivity(a: readonly RoomSummary[], b: readonly RoomSummary[]): boolean {
  return a.length === b.length && a.every((room, i) => sameButActivity(room, b[i]));
}

/** The room list as the core keeps it, kept as it was while only rooms' last activity moves:
 * for views that neither show times nor order by them. */
export const rawRoomsAtRestAtom = selectAtom(rawRoomsAtom, (rooms) => rooms, sameRoomsButActivity);

/** The rooms the views show: knocked rooms and rooms left since the page loaded are out. */
export const roomsAtom = atom((get) => {
  const left = get(leftRoomsAtom);
  return get(rawRoomsAtom).filter((room) => !room.isKnocked && !left.has(room.id));
});

/** The rooms the views show, kept as they were while only rooms' last activity moves. */
export const roomsAtRestAtom = selectAtom(roomsAtom, (rooms) => rooms, sameRoomsButActivity);

export const roomsByIdAtom = atom((get) => new Map(get(roomsAtom).map((room) => [room.id, room])));

/** Room id → the names of its tags. */
export const roomTagNamesAtom = atom((get) => {
  const names = new Map<string, string[]>();
  for (const [roomId, content] of get(roomTagsAtom)) {
    const tags = content?.tags;
    if (tags && typeof tags === 'object') names.set(roomId, Object.keys(tags));
  }
  return names;
});

/** Ids of the rooms any space lists as a child. */
export const roomsInSpacesAtom = atom((get) => {
  const ids = new Set<string>();
  for (const node of get(spaceGraphAtom)) for (const child of node.children) ids.add(child.roomId);
  return ids;
});

/** Marks a room as left: the views drop it at once. */
export function markRoomLeft(store: Store, roomId: string): void {
  store.set(leftRoomsAtom, (left) => new Set(left).add(roomId));
}

/** How long a burst of list changes may last before the space graph is read again. */
export const GRAPH_RELOAD_DELAY_MS = 150;

/** The window event that re-sends each state change to the page. */
export const STATE_EVENT = 'halvorsine:state';

const WIDGET_TYPES = new Set(['im.vector.modular.widgets', 'm.widget']);

/** Drops the cached reads that a state change makes stale. */
export function dropStaleQueries(queries: QueryClient, change: StateChange): void {
  const { roomId, eventType } = change;
  void queries.invalidateQueries({ queryKey: queryKeys.roomSettings(roomId) });
  if (eventType === 'm.room.member') {
    void queries.invalidateQueries({ queryKey: queryKeys.members(roomId) });
    void queries.invalidateQueries({ queryKey: ['membersIn', roomId] });
  }
  if (eventType === 'm.room.power_levels') void queries.invalidateQueries({ queryKey: queryKeys.members(roomId) });
  if (WIDGET_TYPES.has(eventType)) void queries.invalidateQueries({ queryKey: ['widgets', roomId] });
  if (eventType === 'm.space.child') void queries.invalidateQueries({ queryKey: ['spaceChildren', roomId] });
  if (PACK_STATE_TYPES.has(eventType)) dropPackQueries(queries);
}

function keepListed(left: ReadonlySet<string>, rooms: readonly RoomSummary[]): ReadonlySet<string> {
  if (left.size === 0) return left;
  const listed = new Set(rooms.map((room) => room.id));
  const kept = [...left].filter((id) => listed.has(id));
  return kept.length === left.size ? left : new Set(kept);
}

function tagMap(entries: unknown): Map<string, RoomTagContent> {
  const map = new Map<string, RoomTagContent>();
  if (!Array.isArray(entries)) return map;
  for (const entry of entries) {
    if (Array.isArray(entry) && typeof entry[0] === 'string' && entry[1] && typeof entry[1] === 'object') {
      map.set(entry[0], entry[1] as RoomTagContent);
    }
  }
  return map;
}

function sameGraph(shown: readonly SpaceNode[], next: readonly SpaceNode[]): boolean {
  return JSON.stringify(shown) === JSON.stringify(next);
}

/** Opens the bridge's subscriptions for the client and folds their events into the store;
 * answers the function that closes them. */
export function openRoomsBridge(client: HalvorClient, store: Store, queries: QueryClient): () => void {
  const subscriptions: WatchSubscription[] = [];
  let graphTimer: ReturnType<typeof setTimeout> | undefined;
  let open = true;

  const reloadGraph = () => {
    clearTimeout(graphTimer);
    graphTimer = setTimeout(() => {
      client.spaceGraph<SpaceNode[]>().then(
        (graph) => {
          // Read again after every list change; an unchanged graph keeps its value, so that
          // what follows the graph is not drawn again for each message.
          if (open && Array.isArray(graph) && !sameGraph(store.get(spaceGraphAtom), graph)) {
            store.set(spaceGraphAtom, graph);
          }
        },
        // A background read: the previous graph stays.
        () => {},
      );
    }, GRAPH_RELOAD_DELAY_MS);
  };

  subscriptions.push(
    client.watchLoadState((state: string) => {
      if (state !== 'loading') store.set(roomsLoadedAtom, true);
    }),
    client.watchRooms(5000, (diffs: ListDiff<RoomSummary>[]) => {
      markStartup('room-list-first-batch');
      const rooms = applyListDiff(store.get(rawRoomsAtom), diffs);
      store.set(rawRoomsAtom, rooms);
      store.set(leftRoomsAtom, (left) => keepListed(left, rooms));
      reloadGraph();
    }),
    client.watchSpaces((diffs: ListDiff<SpaceSummary>[]) => {
      store.set(spacesAtom, (spaces) => applyListDiff(spaces, diffs));
      reloadGraph();
    }),
    client.watchRoomSections((sections: RoomSection[]) => {
      if (Array.isArray(sections)) store.set(roomSectionsAtom, sections);
    }),
    client.watchRoomAccountData('m.tag', (entries: unknown) => store.set(roomTagsAtom, tagMap(entries))),
    client.watchStateChanges((change: StateChange) => {
      dropStaleQueries(queries, change);
      window.dispatchEvent(
        new CustomEvent(STATE_EVENT, { detail: { roomId: change.roomId, eventType: change.eventType } }),
      );
    }),
  );
  reloadGraph();

  return () => {
    open = false;
    clearTimeout(graphTimer);
    for (const subscription of subscriptions) subscription.cancel();
  };
}
