import { useQueries, useQueryClient } from '@tanstack/react-query';
import { useEffect, useMemo, useRef, useState, type MouseEvent } from 'react';
import { useTranslation } from 'react-i18next';
import { useNavigate } from 'react-router';

import { spacePath } from '../app/room_paths';
import { useCreateDialogs } from '../create/dialog_state';
import { platformOf } from '../desktop/platform';
import { errorText, useToast } from '../feedback';
import { useClient } from '../hooks/use_client';
import { useContextMenu } from '../kit/ContextMenu';
import { anchorOf, type MenuItem } from '../kit/menu_items';
import { useSwitchSidebarView, useLayout } from '../room_list/navigation';
import { orderWrites } from '../room_list/order_strings';
import { useRoomActions } from '../room_list/room_actions';
import { useAccountValue } from '../settings/local_value';
import { unreadCount } from '../state/room_records';
import { descendantsOf } from '../hooks/space_graph';
import { HierarchyPrefetcher } from './hierarchy_cache';
import { useAllSpaces, useRoomsById, useSpaceGraph, useTopLevelSpaces } from './live_state';
import { useRailDots } from './rail_dots';
import { railSpaces, stepView } from './rail_items';
import { SpacesListView } from './SpacesListView';

export const PINNED_SUBSPACES_KEY = 'hv_pinned_subspaces';
export const SPACE_ORDER_EVENT = 'org.matrix.msc3230.space_order';
/** How long a dropped order shows before the live order must agree with it. */
const OPTIMISTIC_ORDER_MS = 8_000;

type SpaceOrder = { order?: unknown } | null;

/** The column of spaces beside the room list. */
export function SpacesList() {
  const { t } = useTranslation();
  const client = useClient();
  const userId = client.userId<string>();
  const navigate = useNavigate();
  const dialogs = useCreateDialogs();
  const layout = useLayout();
  const switchView = useSwitchSidebarView();
  const actions = useRoomActions();
  const menu = useContextMenu();
  const toast = useToast();
  const queries = useQueryClient();
  const rooms = useRoomsById();
  const topLevel = useTopLevelSpaces();
  const allSpaces = useAllSpaces();
  const graph = useSpaceGraph();
  const dots = useRailDots();
  const graphIds = useMemo(() => new Set(graph.map((node) => node.spaceId)), [graph]);
  const [pinned, setPinned] = useAccountValue<string[]>(PINNED_SUBSPACES_KEY, [], userId);
  const pinnedList = Array.isArray(pinned) ? pinned : [];

  const candidates = useMemo(() => [...new Set([...topLevel.map((s) => s.id), ...pinnedList])], [topLevel, pinnedList]);
  const orderKey = (id: string) => ['roomAccountData', id, SPACE_ORDER_EVENT];
  const orders = useQueries({
    queries: candidates.map((id) => ({
      queryKey: orderKey(id),
      queryFn: () => client.roomAccountData<SpaceOrder>(id, SPACE_ORDER_EVENT),
      staleTime: 30_000,
    })),
  });
  const orderOf = (id: string) => orders[candidates.indexOf(id)]?.data?.order;
  const live = railSpaces(topLevel, pinnedList, allSpaces, graphIds, orderOf);

  // A dropped order shows at once and holds until the live order agrees or 8 seconds pass.
  const [dropped, setDropped] = useState<{ ids: string[]; until: number } | null>(null);
  const liveIds = live.map((space) => space.id).join('|');
  useEffect(() => {
    if (!dropped) return;
    if (dropped.ids.join('|') === liveIds) return setDropped(null);
    const timer = setTimeout(() => setDropped(null), Math.max(0, dropped.until - Date.now()));
    return () => clearTimeout(timer);
  }, [dropped, liveIds]);
  const spaces = dropped
    ? dropped.ids.map((id) => live.find((space) => space.id === id)).filter((space) => space !== undefined)
    : live;

  const current = layout.sidebarView === 'space' ? (layout.currentSpaceId ?? '') : layout.sidebarView;
  const prefetcher = useMemo(() => new HierarchyPrefetcher(queries, client, userId), [queries, client, userId]);
  const order = useRef<string[]>([]);
  order.current = ['home', 'dms', ...spaces.map((space) => space.id)];

  // Ctrl+Alt+Up and Down (Cmd on Apple platforms) step through Home, Direct Messages and the
  // spaces, wrapping around.
  useEffect(() => {
    const apple = platformOf(navigator.userAgent) === 'darwin';
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== 'ArrowUp' && event.key !== 'ArrowDown') return;
      if (!event.altKey || event.shiftKey || !(apple ? event.metaKey : event.ctrlKey)) return;
      const next = stepView(order.current, current, event.key === 'ArrowDown' ? 1 : -1);
      if (!next) return;
      event.preventDefault();
      switchView(next);
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [current, switchView]);

  const reorder = async (ids: string[], moved: string) => {
    const known = new Map(ids.map((id) => [id, orderOf(id) as string | null | undefined]));
    let writes: Map<string, string>;
    try {
      writes = orderWrites(ids, moved, known);
    } catch (failure) {
      toast.error(t('room.reorderFailed', { error: errorText(failure) }));
      return;
    }
    setDropped({ ids, until: Date.now() + OPTIMISTIC_ORDER_MS });
    try {
      for (const [id, value] of writes) {
        await client.setRoomAccountData(id, SPACE_ORDER_EVENT, { order: value });
        // A written order counts as current until the server's copy is read again.
        queries.setQueryData(orderKey(id), { order: value });
      }
    } catch (failure) {
      setDropped(null);
      toast.error(t('room.reorderFailed', { error: errorText(failure) }));
    }
  };

  const openMenu = (spaceId: string, event: MouseEvent<HTMLElement>) => {
    const space = spaces.find((s) => s.id === spaceId);
    const unread = [...descendantsOf(graph, spaceId)].filter((id) => {
      const room = rooms.get(id);
      return room && !room.isInvite && !room.isSpace && unreadCount(room) > 0;
    });
    const items: MenuItem[] = [
      { label: t('common.markRead'), disabled: unread.length === 0, onClick: () => void actions.markRead(unread) },
      { label: t('room.space.overview'), onClick: () => navigate(spacePath(spaceId)) },
      { label: t('room.sections.newTitle'), onClick: () => void actions.newSection(spaceId) },
    ];
    if (space?.pinned) {
      items.push({ label: t('room.space.unpinFromSidebar'), onClick: () => setPinned(pinnedList.filter((id) => id !== spaceId)) });
    }
    items.push(
      { label: t('common.invite'), onClick: () => dialogs.invite(spaceId) },
      { label: t('common.copyLink'), onClick: () => void actions.copyLink({ id: spaceId, canonicalAlias: rooms.get(spaceId)?.canonicalAlias }) },
      { divider: true },
      { label: t('room.space.leave'), danger: true, onClick: () => void actions.leaveSpace(spaceId, space?.name ?? spaceId) },
    );
    menu.open(items, anchorOf(event.currentTarget), 'right-start');
  };

  return (
    <SpacesListView
      current={current}
      spaces={spaces}
      homeDot={dots.home}
      directDot={dots.direct}
      dotOf={dots.of}
      actions={{
        home: () => (layout.sidebarView === 'home' ? navigate('/') : switchView('home')),
        directMessages: () => switchView('dms'),
        space: (id) => (current === id ? navigate(spacePath(id)) : switchView(id)),
        menu: openMenu,
        warm: (id) => prefetcher.prefetch([id]),
        reorder: (ids, moved) => void reorder(ids, moved),
        addSpace: () => dialogs.createSpace(),
        explore: dialogs.explore,
      }}
    />
  );
}
