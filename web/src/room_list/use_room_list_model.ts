/** The room list's model: the rows of the current sidebar view from the live state, and the
 * actions of rows, headers, the panel menu and drag-and-drop ordering. */
import { useAtomValue, useSetAtom } from 'jotai';
import { selectAtom } from 'jotai/utils';
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { useNavigate } from 'react-router';

import { roomPath } from '../app/room_paths';
import { useNarrowWindow } from '../app/use_narrow_window';
import { useCallState } from '../calls/call_context';
import { useCreateDialogs } from '../create/dialog_state';
import { errorText, useConfirm, usePrompt, useToast } from '../feedback';
import { useAllSpaces } from '../hooks/all_spaces';
import { useRoomSettings } from '../hooks/core_queries';
import { useAccountData } from '../hooks/live_values';
import { maySendState } from '../hooks/permissions';
import { useClient, useOwnUserId } from '../hooks/use_client';
import { useContextMenu } from '../kit/ContextMenu';
import type { AnchorRect, MenuItem } from '../kit/menu_items';
import { roomSettingsOpenAtom } from '../room_settings/open_state';
import { useAccountValue } from '../settings/local_value';
import { usePreferences } from '../settings/preferences';
import {
  roomSectionsAtom,
  sameButActivity,
  roomsAtom,
  roomsLoadedAtom,
  roomsInSpacesAtom,
  roomTagNamesAtom,
  roomTagsAtom,
  spaceGraphAtom,
} from '../state/rooms';
import { HOME_SCOPE, type RoomSummary } from '../state/room_records';
import { effectiveScale } from '../theme/density';
import { favouriteOrderOf, favouriteWrites } from './favourite_order';
import {
  dmRows,
  homeRooms,
  homeRows,
  sectionOf,
  sortByHomeOrder,
  sortFavourites,
  spaceRows,
  type HeaderRow,
  type ListRow,
  type RoomRow,
  type SectionRow,
  type SortScope,
} from './list_rows';
import { CLOSED_CATEGORIES_KEY, useLayout } from './navigation';
import { chosenLevelsAtom, levelOf } from './notification_levels';
import { orderWrites } from './order_strings';
import { anchorOrder, dropOutcome, moveInList, reorderRows, type ReorderRow } from './reorder';
import { useRoomActions } from './room_actions';
import { roomMenuItems } from './room_menu';
import type { RoomListModel } from './RoomListView';
import { rowHeights } from './row_heights';

export const HOME_ORDER_TYPE = 'org.halvorsine.home_order';
/** How long a new order shows before the live data must agree. */
export const OPTIMISTIC_ORDER_MS = 8_000;
/** How long a written favourite order counts as current. */
export const HELD_VALUE_MS = 15_000;

/** The room ids of `org.halvorsine.home_order`; only text elements count. */
export function readHomeOrder(content: unknown): string[] {
  const rooms = (content as { rooms?: unknown } | null | undefined)?.rooms;
  return Array.isArray(rooms) ? rooms.filter((id): id is string => typeof id === 'string') : [];
}

interface Held<T> {
  value: T;
  until: number;
}

/** Values shown ahead of the live data until it agrees or the time runs out. */
function useHeldValues<K, T>(ms: number) {
  const [held, setHeld] = useState<ReadonlyMap<K, Held<T>>>(new Map());
  const timers = useRef(new Set<ReturnType<typeof setTimeout>>());
  useEffect(() => {
    const pending = timers.current;
    return () => pending.forEach(clearTimeout);
  }, []);
  const hold = useCallback(
    (key: K, value: T) => {
      const until = Date.now() + ms;
      setHeld((map) => new Map(map).set(key, { value, until }));
      const timer = setTimeout(() => {
        timers.current.delete(timer);
        setHeld((map) => {
          if (map.get(key)?.until !== until) return map;
          const next = new Map(map);
          next.delete(key);
          return next;
        });
      }, ms);
      timers.current.add(timer);
    },
    [ms],
  );
  const release = useCallback((key: K) => {
    setHeld((map) => {
      if (!map.has(key)) return map;
      const next = new Map(map);
      next.delete(key);
      return next;
    });
  }, []);
  return { held, hold, release };
}

function sameList(a: readonly string[], b: readonly string[]) {
  return a.length === b.length && a.every((id, i) => id === b[i]);
}

/** Whether the list would show `next` as it shows `shown`. A message moves its room's last
 * activity, which orders the direct chats only: any other change, or a direct chat's activity,
 * counts. */
export function sameAsListed(shown: readonly RoomSummary[], next: readonly RoomSummary[]): boolean {
  if (shown === next) return true;
  if (shown.length !== next.length) return false;
  return shown.every(
    (room, i) =>
      sameButActivity(room, next[i]) && (!room.isDirect || room.lastActivity === next[i].lastActivity),
  );
}

/** The rooms as the list shows them: drawn again only when the list would change. */
const listedRoomsAtom = selectAtom(roomsAtom, (rooms) => rooms, sameAsListed);

export function useRoomListModel(): RoomListModel {
  const client = useClient();
  const userId = useOwnUserId();
  const { t } = useTranslation();
  const navigate = useNavigate();
  const toast = useToast();
  const confirm = useConfirm();
  const prompt = usePrompt();
  const menu = useContextMenu();
  const actions = useRoomActions();
  const setSettingsRoom = useSetAtom(roomSettingsOpenAtom);
  const [preferences] = usePreferences();
  const scale = effectiveScale(preferences.uiScale, useNarrowWindow());
  const layout = useLayout();
  // The room of the user's call stays listed and marked, even in a closed category.
  const callRoomId = useCallState().roomId;

  const rooms = useAtomValue(listedRoomsAtom);
  const graph = useAtomValue(spaceGraphAtom);
  const inSpace = useAtomValue(roomsInSpacesAtom);
  const sections = useAtomValue(roomSectionsAtom);
  const tagNames = useAtomValue(roomTagNamesAtom);
  const roomTags = useAtomValue(roomTagsAtom);
  // Sub-spaces are named too, so every joined space, not only the top-level ones.
  const spaces = useAllSpaces();
  const chosenLevels = useAtomValue(chosenLevelsAtom);
  const loaded = useAtomValue(roomsLoadedAtom);
  const [closedList, setClosedList] = useAccountValue<string[]>(CLOSED_CATEGORIES_KEY, [], userId);
  const homeOrder = readHomeOrder(useAccountData(HOME_ORDER_TYPE));
  const [allClosed, setAllClosed] = useState(false);

  const overrides = useHeldValues<string, string[]>(OPTIMISTIC_ORDER_MS);
  const heldOrders = useHeldValues<string, number>(HELD_VALUE_MS);

  const dialogs = useCreateDialogs();
  const view = layout.sidebarView;
  const spaceId = view === 'space' ? layout.currentSpaceId : null;
  const scope = spaceId ?? HOME_SCOPE;
  const spaceSettings = useRoomSettings(spaceId).data;
  const maySortSpace = !!spaceId && maySendState(spaceSettings, userId, 'm.space.child');

  const liveFavouriteOrders = useMemo(() => {
    const orders = new Map<string, number>();
    for (const [roomId, content] of roomTags) {
      const order = favouriteOrderOf(content);
      if (order !== undefined) orders.set(roomId, order);
    }
    return orders;
  }, [roomTags]);
  const favouriteOrders = useMemo(() => {
    if (heldOrders.held.size === 0) return liveFavouriteOrders;
    const merged = new Map(liveFavouriteOrders);
    for (const [roomId, held] of heldOrders.held) merged.set(roomId, held.value);
    return merged;
  }, [liveFavouriteOrders, heldOrders.held]);
  // A held order is let go once the live value equals it.
  useEffect(() => {
    for (const [roomId, held] of heldOrders.held) {
      if (liveFavouriteOrders.get(roomId) === held.value) heldOrders.release(roomId);
    }
  }, [liveFavouriteOrders, heldOrders]);

  const closed = useMemo(() => new Set(closedList), [closedList]);
  const overrideMap = useMemo(
    () => new Map([...overrides.held].map(([key, held]) => [key, held.value] as const)),
    [overrides.held],
  );
  const spaceMap = useMemo(() => new Map(spaces.map((space) => [space.id, space])), [spaces]);

  const buildRows = useCallback(
    (withOverrides: boolean): ListRow[] => {
      const inputs = {
        rooms,
        inSpace,
        homeOrder,
        favouriteOrders,
        sections,
        tagNames,
        closed,
        selectedId: layout.currentRoomId,
        callRoomId,
        overrides: withOverrides ? overrideMap : undefined,
        allClosed,
      };
      if (view === 'dms') return dmRows(inputs);
      if (spaceId) return spaceRows({ ...inputs, spaceId, graph, spaces: spaceMap });
      return homeRows(inputs);
    },
    // The home order is a fresh array each render; its content is what counts.
    [rooms, inSpace, homeOrder.join('\n'), favouriteOrders, sections, tagNames, closed, layout.currentRoomId, callRoomId, overrideMap, allClosed, view, spaceId, graph, spaceMap],
  );
  const rows = useMemo(() => buildRows(true), [buildRows]);

  /** The full order of a sort scope as the live data has it. */
  const scopeOrder = useCallback(
    (sortScope: SortScope, source: readonly ListRow[]): string[] => {
      if (sortScope === 'fav') {
        const favourites = spaceId
          ? source.filter((row): row is RoomRow => row.kind === 'room' && row.scope === 'fav').map((row) => row.room)
          : homeRooms({ rooms, inSpace }).filter((room) => room.isFavourite);
        return sortFavourites(favourites, favouriteOrders).map((room) => room.id);
      }
      if (sortScope === 'home') {
        return sortByHomeOrder(homeRooms({ rooms, inSpace }), homeOrder).map((room) => room.id);
      }
      return source.filter((row): row is RoomRow => row.kind === 'room' && row.scope === sortScope).map((row) => row.room.id);
    },
    [rooms, inSpace, favouriteOrders, homeOrder.join('\n'), spaceId],
  );

  // An optimistic order ends once the live list agrees with it.
  useEffect(() => {
    if (overrides.held.size === 0) return;
    const live = buildRows(false);
    for (const [key, held] of overrides.held) {
      if (sameList(scopeOrder(key as SortScope, live), held.value)) overrides.release(key);
    }
  }, [overrides, buildRows, scopeOrder]);

  const sectionFailed = useCallback(
    (failure: unknown) => toast.error(t('room.sections.failed', { error: errorText(failure) })),
    [toast, t],
  );

  const saveOrder = useCallback(
    async (sortScope: SortScope, ids: string[], moved: string) => {
      overrides.hold(sortScope, ids);
      try {
        if (sortScope === 'fav') {
          for (const [roomId, order] of favouriteWrites(ids, favouriteOrders)) {
            heldOrders.hold(roomId, order);
            await client.setFavouriteOrder(roomId, order);
          }
        } else if (sortScope === 'home') {
          await client.setAccountData(HOME_ORDER_TYPE, { rooms: ids });
        } else {
          const parent = sortScope.slice('space:'.length);
          const orders = new Map(
            (graph.find((node) => node.spaceId === parent)?.children ?? []).map((child) => [child.roomId, child.order]),
          );
          for (const [roomId, order] of orderWrites(ids, moved, orders)) {
            await client.updateSpaceChild(parent, roomId, undefined, order, false);
          }
        }
      } catch (failure) {
        overrides.release(sortScope);
        toast.error(t('room.reorderFailed', { error: errorText(failure) }));
      }
    },
    [client, favouriteOrders, graph, heldOrders, overrides, toast, t],
  );

  const onDrop = useCallback(
    (reorder: ReorderRow[], activeId: string, overId: string | null) => {
      const outcome = dropOutcome(reorder, activeId, overId);
      if (!outcome) return;
      if (outcome.type === 'anchors') {
        client.setRoomSectionOrder(outcome.order).catch(sectionFailed);
      } else if (outcome.type === 'reorder') {
        const ids = scopeOrder(outcome.scope, rows);
        void saveOrder(outcome.scope, moveInList(ids, outcome.moved, outcome.target), outcome.moved);
      } else if (outcome.group === 'fav') {
        void (async () => {
          try {
            await client.setRoomSection(outcome.roomId, null);
            await client.setFavourite(outcome.roomId, true);
          } catch (failure) {
            sectionFailed(failure);
          }
        })();
      } else if (outcome.group.startsWith('section:')) {
        void actions.moveToSection(outcome.roomId, outcome.group.slice('section:'.length));
      } else {
        void actions.moveToSection(outcome.roomId, null);
      }
    },
    [client, rows, scopeOrder, saveOrder, actions, sectionFailed],
  );

  const open = useCallback(
    (row: RoomRow) =>
      navigate(roomPath(row.room), { state: { sidebarView: view, currentSpaceId: spaceId } }),
    [navigate, view, spaceId],
  );

  const sectionTags = useMemo(() => new Set(sections.map((section) => section.tag)), [sections]);
  const onRoomMenu = useCallback(
    (row: RoomRow, anchor: AnchorRect) => {
      const room = row.room;
      const section = sectionOf(tagNames.get(room.id), sectionTags);
      const items = roomMenuItems(
        {
          room,
          name: row.name,
          unread: row.unread,
          mention: row.mention,
          level: levelOf(room, chosenLevels),
          sections: sections.filter((s) => s.spaceId === scope),
          section,
          openChat: () => open(row),
          markRead: () => void actions.markRead([room.id]),
          setFavourite: (favourite) => void actions.setFavourite(room.id, favourite),
          moveToSection: (tag) => void actions.moveToSection(room.id, tag),
          newSection: () => void actions.newSection(scope, room.id),
          copyLink: () => void actions.copyLink(room),
          invite: room.isInvite ? undefined : () => dialogs.invite(room.id),
          setLevel: (level) => void actions.setNotificationLevel(room, level),
          leave: () => void actions.leaveRoom(room.id, row.name),
          openSettings: room.isInvite ? undefined : () => setSettingsRoom(room.id),
        },
        t,
      );
      menu.open(items, anchor);
    },
    [tagNames, sectionTags, chosenLevels, sections, scope, actions, open, menu, t, dialogs, setSettingsRoom],
  );

  const anchors = useMemo(() => anchorOrder(reorderRows(rows)), [rows]);
  const moveAnchor = useCallback(
    (anchor: string, step: -1 | 1) => {
      const at = anchors.indexOf(anchor);
      const to = at + step;
      if (at < 0 || to < 0 || to >= anchors.length) return;
      const order = [...anchors];
      [order[at], order[to]] = [order[to], order[at]];
      client.setRoomSectionOrder(order).catch(sectionFailed);
    },
    [anchors, client, sectionFailed],
  );

  const headerMenu = useCallback(
    (row: HeaderRow | SectionRow): ((anchor: AnchorRect) => void) | undefined => {
      if (!row.anchor) return undefined;
      const anchor = row.anchor;
      const at = anchors.indexOf(anchor);
      const moves: MenuItem[] = [
        { label: t('room.sections.moveUp'), disabled: at <= 0, onClick: () => moveAnchor(anchor, -1) },
        { label: t('room.sections.moveDown'), disabled: at < 0 || at >= anchors.length - 1, onClick: () => moveAnchor(anchor, 1) },
      ];
      if (row.kind !== 'section') return (where) => menu.open(moves, where);
      const section = row.section;
      const items: MenuItem[] = [
        {
          label: t('room.sections.rename'),
          onClick: async () => {
            const name = (await prompt({ title: t('room.sections.renameTitle'), defaultValue: section.name }))?.trim();
            if (!name || name === section.name) return;
            client.renameRoomSection(section.tag, name).catch(sectionFailed);
          },
        },
        ...moves,
        { divider: true },
        {
          label: t('room.sections.delete'),
          danger: true,
          onClick: async () => {
            const confirmed = await confirm({
              title: t('room.sections.deleteTitle', { name: section.name }),
              message: t('room.sections.deleteMessage'),
              confirmLabel: t('room.sections.delete'),
              danger: true,
            });
            if (confirmed) client.deleteRoomSection(section.tag).catch(sectionFailed);
          },
        },
      ];
      return (where) => menu.open(items, where);
    },
    [anchors, moveAnchor, menu, prompt, confirm, client, sectionFailed, t],
  );

  const onPanelMenu = useCallback(
    (anchor: AnchorRect) => {
      const unread = rows.filter((row): row is RoomRow => row.kind === 'room' && row.unread > 0);
      const unreadIds =
        view === 'home'
          ? homeRooms({ rooms, inSpace }).filter((room) => room.unreadNotifications > 0 || room.markedUnread).map((room) => room.id)
          : unread.map((row) => row.room.id);
      const markAll: MenuItem = {
        label: t('common.markRead'),
        disabled: unreadIds.length === 0,
        onClick: () => void actions.markRead(unreadIds),
      };
      const items: MenuItem[] =
        view === 'dms'
          ? [markAll, { label: t('room.dm.newDm'), onClick: dialogs.startDm }]
          : [
              markAll,
              { label: t('room.create.title'), onClick: () => dialogs.createRoom(null, null) },
              { label: t('room.sections.newTitle'), onClick: () => void actions.newSection(scope) },
            ];
      menu.open(items, anchor);
    },
    [rows, view, rooms, inSpace, actions, scope, menu, t, dialogs],
  );

  // Alt+ArrowUp and Alt+ArrowDown select the previous or next room of the list, wrapping.
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (!event.altKey || event.ctrlKey || event.metaKey || event.shiftKey) return;
      if (event.key !== 'ArrowUp' && event.key !== 'ArrowDown') return;
      const target = event.target as HTMLElement | null;
      if (target && ['INPUT', 'TEXTAREA', 'SELECT'].includes(target.tagName)) return;
      const roomRows = rows.filter((row): row is RoomRow => row.kind === 'room');
      if (roomRows.length === 0) return;
      event.preventDefault();
      const at = roomRows.findIndex((row) => row.room.id === layout.currentRoomId);
      const next =
        at < 0
          ? event.key === 'ArrowDown'
            ? 0
            : roomRows.length - 1
          : (at + (event.key === 'ArrowDown' ? 1 : -1) + roomRows.length) % roomRows.length;
      open(roomRows[next]);
      requestAnimationFrame(() =>
        [...document.querySelectorAll('.hv-room-list [data-room-id]')]
          .find((element) => element.getAttribute('data-room-id') === roomRows[next].room.id)
          ?.scrollIntoView?.({ block: 'nearest' }),
      );
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [rows, layout.currentRoomId, open]);

  const title =
    view === 'dms' ? t('room.dm.directMessages') : spaceId ? (spaceMap.get(spaceId)?.name ?? spaceId) : t('room.home');

  return {
    title,
    rows,
    loaded,
    selectedId: layout.currentRoomId,
    callRoomId,
    emptyText: view === 'dms' ? t('room.noDms') : t('room.noRooms'),
    showAvatars: preferences.showRoomAvatars,
    heights: rowHeights(preferences.uiDensity, scale),
    scrollKey: `${view}|${spaceId ?? ''}`,
    levelOf: (row) => levelOf(row.room, chosenLevels),
    headerTitle: (row) => {
      if (row.kind === 'section') return row.section.name;
      if (row.role === 'favourites') return t('room.favourites');
      if (row.role === 'rooms' || row.isRoot) return t('room.title');
      return row.title ?? '';
    },
    canDrag: (row) => {
      if (view === 'dms') return false;
      if (row.kind !== 'room') return !!row.anchor;
      if (row.scope?.startsWith('space:')) return maySortSpace && !row.compact;
      return !row.compact;
    },
    onOpen: open,
    onActivate: open,
    onToggle: (key) => setClosedList(closed.has(key) ? closedList.filter((k) => k !== key) : [...closedList, key]),
    onRoomMenu,
    onHeaderMenu: headerMenu,
    onCreate: (row) => {
      if (row.kind === 'section') {
        const parent = row.section.spaceId === HOME_SCOPE ? null : row.section.spaceId;
        return () => dialogs.createRoom(parent, row.section.tag);
      }
      if (row.role === 'rooms') return () => dialogs.createRoom(null, null);
      if (row.role === 'space' && !row.isRoot) return () => dialogs.createRoom(row.spaceId ?? null, null);
      return undefined;
    },
    onPanelMenu,
    onDrop,
    onSectionDrag: setAllClosed,
  };
}

