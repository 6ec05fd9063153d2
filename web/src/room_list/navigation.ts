/** Where the window stands: the sidebar view, the current space and the open room, derived
 * from the route; and the remembered last place of each sidebar view. */
import { atom, useAtomValue, useStore } from 'jotai';
import { useCallback } from 'react';
import { useNavigate } from 'react-router';

import { roomPath, spacePath } from '../app/room_paths';
import { descendantsOf } from '../hooks/space_graph';
import { useOwnUserId } from '../hooks/use_client';
import { accountKey, readValue, writeValue } from '../settings/local_value';
import { roomsAtom, roomsByIdAtom, roomsInSpacesAtom, spaceGraphAtom } from '../state/rooms';
import { roomName, type RoomSummary, type SpaceNode } from '../state/room_records';

export type SidebarView = 'home' | 'dms' | 'space';

export const SIDEBAR_VIEW_KEY = 'hv_sidebar_view';
export const CURRENT_SPACE_KEY = 'hv_current_space';
export const LAST_ROOMS_KEY = 'hv_last_rooms';
export const CLOSED_CATEGORIES_KEY = 'hv_closed_nav_categories';

export interface LayoutState {
  sidebarView: SidebarView;
  currentSpaceId: string | null;
  currentRoomId: string | null;
}

/** The navigation state a room address may carry. */
export interface NavigationState {
  sidebarView?: SidebarView;
  currentSpaceId?: string | null;
  keepDrawer?: boolean;
}

function storedView(): SidebarView {
  const view = readValue<unknown>(SIDEBAR_VIEW_KEY, 'home');
  return view === 'dms' || view === 'space' ? view : 'home';
}

export const layoutAtom = atom<LayoutState>({ sidebarView: storedView(), currentSpaceId: null, currentRoomId: null });

/** Ids of the rooms that belong to a space: its children level by level through the graph. */
function spaceRoomIds(graph: readonly SpaceNode[], spaceId: string): Set<string> {
  return descendantsOf(graph, spaceId);
}

function isSpaceRoom(room: RoomSummary | undefined): room is RoomSummary {
  return !!room && !room.isInvite && !room.isTombstoned && !room.isDirect && !room.isSpace;
}

/** The layout state for a path and its navigation state. */
export function layoutForRoute(
  pathname: string,
  state: NavigationState | null | undefined,
  previous: LayoutState,
  graph: readonly SpaceNode[],
): LayoutState {
  const match = /^\/(dm|space|r)\/([^/]+)/.exec(pathname);
  const id = match ? safeDecode(match[2]) : null;
  if (match?.[1] === 'dm') {
    return { sidebarView: state?.sidebarView ?? 'dms', currentSpaceId: state?.currentSpaceId ?? null, currentRoomId: id };
  }
  if (match?.[1] === 'space') {
    return { sidebarView: state?.sidebarView ?? 'space', currentSpaceId: state?.currentSpaceId ?? id, currentRoomId: null };
  }
  if (match?.[1] === 'r' && id) {
    if (state?.sidebarView || state?.currentSpaceId) {
      return {
        sidebarView: state.sidebarView ?? (state.currentSpaceId ? 'space' : 'home'),
        currentSpaceId: state.currentSpaceId ?? null,
        currentRoomId: id,
      };
    }
    const contains = (spaceId: string) => graph.find((node) => node.spaceId === spaceId)?.children.some((c) => c.roomId === id);
    const space =
      previous.currentSpaceId && contains(previous.currentSpaceId)
        ? previous.currentSpaceId
        : (graph.find((node) => node.children.some((child) => child.roomId === id))?.spaceId ?? null);
    return { sidebarView: space ? 'space' : 'home', currentSpaceId: space, currentRoomId: id };
  }
  return { sidebarView: state?.sidebarView ?? 'home', currentSpaceId: state?.currentSpaceId ?? null, currentRoomId: null };
}

function safeDecode(text: string): string {
  try {
    return decodeURIComponent(text);
  } catch {
    return text;
  }
}

/** Whether a room belongs to a sidebar view ("home", "dms" or a space id). */
/** What decides which sidebar views list a room. */
export type RoomPlace = Pick<RoomSummary, 'id' | 'isInvite' | 'isTombstoned' | 'isDirect' | 'isSpace'>;

export function belongsToView(
  room: RoomPlace | undefined,
  view: string,
  inSpace: ReadonlySet<string>,
  graph: readonly SpaceNode[],
): boolean {
  if (!room || room.isInvite || room.isTombstoned) return false;
  if (view === 'dms') return room.isDirect;
  if (room.isDirect || room.isSpace) return false;
  if (view === 'home') return !inSpace.has(room.id);
  return spaceRoomIds(graph, view).has(room.id);
}

/** The best room of a list: favourites first, then by name. */
function bestRoom(rooms: readonly RoomSummary[]): RoomSummary | undefined {
  const collator = new Intl.Collator(undefined, { sensitivity: 'base', numeric: true });
  return [...rooms].sort(
    (a, b) => Number(b.isFavourite) - Number(a.isFavourite) || collator.compare(roomName(a), roomName(b)),
  )[0];
}

export type LastRooms = Record<string, string>;

/** Remembers the place of the current view: "overview" on the space's overview, else the open
 * room when it belongs to the view. */
export function rememberPlace(
  last: LastRooms,
  layout: LayoutState,
  pathname: string,
  room: RoomPlace | undefined,
  inSpace: ReadonlySet<string>,
  graph: readonly SpaceNode[],
): LastRooms {
  const view = layout.sidebarView === 'space' ? layout.currentSpaceId : layout.sidebarView;
  if (!view) return last;
  if (layout.sidebarView === 'space' && pathname === spacePath(view)) {
    return last[view] === 'overview' ? last : { ...last, [view]: 'overview' };
  }
  if (layout.currentRoomId && belongsToView(room, view, inSpace, graph) && last[view] !== layout.currentRoomId) {
    return { ...last, [view]: layout.currentRoomId };
  }
  return last;
}

/** Chooses a sidebar view: "home", "dms" or a space id; opens its remembered or best place. */
export function useSwitchSidebarView(): (view: string) => void {
  const navigate = useNavigate();
  const store = useStore();
  const userId = useOwnUserId();
  return useCallback(
    (view: string) => {
      if (!userId) {
        navigate('/');
        return;
      }
      const rooms = store.get(roomsAtom);
      const byId = store.get(roomsByIdAtom);
      const graph = store.get(spaceGraphAtom);
      const inSpace = store.get(roomsInSpacesAtom);
      const last = readValue<LastRooms>(accountKey(LAST_ROOMS_KEY, userId), {});
      const remembered = last[view];
      const valid = remembered && belongsToView(byId.get(remembered), view, inSpace, graph) ? byId.get(remembered) : undefined;
      const go = (path: string, sidebarView: SidebarView, currentSpaceId: string | null) =>
        navigate(path, { state: { sidebarView, currentSpaceId, keepDrawer: true } satisfies NavigationState });
      if (view === 'home') {
        const target = valid ?? bestRoom(rooms.filter((room) => belongsToView(room, 'home', inSpace, graph)));
        go(target ? roomPath(target) : '/', 'home', null);
      } else if (view === 'dms') {
        const latest = rooms
          .filter((room) => belongsToView(room, 'dms', inSpace, graph))
          .sort((a, b) => (b.lastActivity ?? 0) - (a.lastActivity ?? 0))[0];
        const target = valid ?? latest;
        go(target ? roomPath(target) : '/', 'dms', null);
      } else {
        if (remembered === 'overview') return go(spacePath(view), 'space', view);
        if (valid) return go(roomPath(valid), 'space', view);
        const firstLevel = (graph.find((node) => node.spaceId === view)?.children ?? [])
          .map((child) => byId.get(child.roomId))
          .filter(isSpaceRoom);
        const target = bestRoom(firstLevel);
        go(target ? roomPath(target) : spacePath(view), 'space', view);
      }
    },
    [navigate, store, userId],
  );
}

/** The current layout state. */
export function useLayout(): LayoutState {
  return useAtomValue(layoutAtom);
}

/** Stores the sidebar view (global) and current space (per account) as they change. */
export function persistLayout(layout: LayoutState, userId: string): void {
  writeValue(SIDEBAR_VIEW_KEY, layout.sidebarView);
  writeValue(accountKey(CURRENT_SPACE_KEY, userId), layout.sidebarView === 'space' ? layout.currentSpaceId : null);
}
