import { useQueries, useQueryClient } from '@tanstack/react-query';
import { useEffect, useMemo, type MouseEvent } from 'react';
import { useTranslation } from 'react-i18next';
import { useLocation, useNavigate } from 'react-router';

import { useClient } from '../app/client_context';
import { platformOf } from '../desktop/platform';
import { errorText, useConfirm, useToast } from '../feedback';
import { useContextMenu } from '../kit/ContextMenu';
import { anchorOf, type MenuItem } from '../kit/menu_items';
import { roomLink } from '../links/permalink';
import { roomPath } from '../links/room_path';
import { OPEN_EXPLORE_EVENT } from '../search/GlobalSearchDialog';
import { unreadCountOf } from '../search/switch_targets';
import { useAccountValue } from '../settings/local_value';
import { HierarchyPrefetcher } from './hierarchy_cache';
import { directDot, homeDot, railSpaces, roomsInSpaces, spaceDot, stepView } from './rail_items';
import { useAllSpaces, useRoomsById, useSpaceGraph, useTopLevelSpaces } from './live_state';
import { descendantsOf, indexGraph } from './space_tree';
import { SpaceRailView } from './SpaceRailView';

export const PINNED_SUBSPACES_KEY = 'hv_pinned_subspaces';
export const SPACE_ORDER_EVENT = 'org.matrix.msc3230.space_order';
/** Asks the layout for the create-or-join-space dialog. */
export const CREATE_OR_JOIN_SPACE_EVENT = 'halvorsine:create-or-join-space';

/** The current sidebar view from the address and its navigation state. */
function currentView(pathname: string, state: unknown): string {
  const nav = (state ?? {}) as { sidebarView?: string; currentSpaceId?: string };
  if (nav.sidebarView === 'space' && nav.currentSpaceId) return nav.currentSpaceId;
  if (nav.sidebarView === 'home' || nav.sidebarView === 'dms') return nav.sidebarView;
  if (pathname.startsWith('/space/')) return decodeURIComponent(pathname.slice('/space/'.length));
  if (pathname.startsWith('/dm/')) return 'dms';
  return 'home';
}

/** The column of spaces beside the room list. */
export function SpaceRail() {
  const { t } = useTranslation();
  const client = useClient();
  const userId = client.userId<string>();
  const navigate = useNavigate();
  const location = useLocation();
  const menu = useContextMenu();
  const toast = useToast();
  const confirm = useConfirm();
  const queries = useQueryClient();
  const rooms = useRoomsById();
  const topLevel = useTopLevelSpaces();
  const allSpaces = useAllSpaces();
  const graph = useSpaceGraph();
  const graphIndex = useMemo(() => indexGraph(graph), [graph]);
  const [pinned, setPinned] = useAccountValue<string[]>(PINNED_SUBSPACES_KEY, [], userId);
  const pinnedList = Array.isArray(pinned) ? pinned : [];

  const candidates = useMemo(() => [...new Set([...topLevel.map((s) => s.id), ...pinnedList])], [topLevel, pinnedList]);
  const orders = useQueries({
    queries: candidates.map((id) => ({
      queryKey: ['roomAccountData', id, SPACE_ORDER_EVENT],
      queryFn: () => client.roomAccountData<{ order?: unknown } | null>(id, SPACE_ORDER_EVENT),
      staleTime: 30_000,
    })),
  });
  const spaces = railSpaces(topLevel, pinnedList, allSpaces, graphIndex, (id) => orders[candidates.indexOf(id)]?.data?.order);

  const inSpaces = useMemo(() => roomsInSpaces(graphIndex), [graphIndex]);
  const current = currentView(location.pathname, location.state);
  const prefetcher = useMemo(() => new HierarchyPrefetcher(queries, client, userId), [queries, client, userId]);

  const goHome = () => navigate('/', { state: { sidebarView: 'home' } });
  const goDms = () => navigate('/', { state: { sidebarView: 'dms' } });
  const goSpace = (id: string) => navigate(roomPath(id, 'space'), { state: { sidebarView: 'space', currentSpaceId: id } });

  // Ctrl+Alt+Up and Down (Cmd on Apple platforms) step through Home, Direct Messages and the
  // spaces, wrapping around.
  useEffect(() => {
    const apple = platformOf(navigator.userAgent) === 'darwin';
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== 'ArrowUp' && event.key !== 'ArrowDown') return;
      if (!event.altKey || event.shiftKey || !(apple ? event.metaKey : event.ctrlKey)) return;
      const next = stepView(['home', 'dms', ...spaces.map((s) => s.id)], current, event.key === 'ArrowDown' ? 1 : -1);
      if (!next) return;
      event.preventDefault();
      if (next === 'home') goHome();
      else if (next === 'dms') goDms();
      else goSpace(next);
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  });

  const openMenu = (spaceId: string, event: MouseEvent<HTMLElement>) => {
    const space = spaces.find((s) => s.id === spaceId);
    const unreadRooms = [...descendantsOf(spaceId, graphIndex)]
      .map((id) => rooms.get(id))
      .filter((room) => room && !room.isInvite && !room.isSpace && unreadCountOf(room) > 0);
    const items: MenuItem[] = [
      {
        label: t('common.markRead'),
        disabled: unreadRooms.length === 0,
        onClick: async () => {
          for (const room of unreadRooms) await client.markRoomAsRead(room!.id, false).catch(() => {});
        },
      },
      { label: t('room.space.overview'), onClick: () => navigate(roomPath(spaceId, 'space')) },
    ];
    if (space?.pinned) {
      items.push({ label: t('room.space.unpinFromSidebar'), onClick: () => setPinned(pinnedList.filter((id) => id !== spaceId)) });
    }
    items.push({
      label: t('common.copyLink'),
      onClick: () =>
        navigator.clipboard?.writeText(roomLink({ id: spaceId, canonicalAlias: rooms.get(spaceId)?.canonicalAlias })).then(
          () => toast.success(t('common.copied')),
          () => toast.error(t('common.copyFailed')),
        ),
    });
    items.push(
      { divider: true },
      {
        label: t('room.space.leave'),
        danger: true,
        onClick: async () => {
          const name = space?.name ?? spaceId;
          const ok = await confirm({ title: t('room.space.leave'), message: t('room.space.leaveConfirm', { name }), danger: true, confirmLabel: t('room.space.leave') });
          if (!ok) return;
          try {
            await client.leave(spaceId);
            if (current === spaceId) navigate('/');
          } catch (error) {
            toast.error(t('room.leaveFailed', { error: errorText(error) }));
          }
        },
      },
    );
    menu.open(items, anchorOf(event.currentTarget), 'right-start');
  };

  return (
    <SpaceRailView
      current={current}
      spaces={spaces}
      homeDot={homeDot(rooms, inSpaces)}
      directDot={directDot(rooms)}
      dotOf={(id) => spaceDot(id, graphIndex, rooms)}
      actions={{
        home: () => (current === 'home' && location.pathname !== '/' ? navigate('/') : goHome()),
        directMessages: goDms,
        space: (id) => (current === id ? navigate(roomPath(id, 'space')) : goSpace(id)),
        menu: openMenu,
        warm: (id) => prefetcher.prefetch([id]),
        addSpace: () => window.dispatchEvent(new CustomEvent(CREATE_OR_JOIN_SPACE_EVENT)),
        explore: () => window.dispatchEvent(new CustomEvent(OPEN_EXPLORE_EVENT)),
      }}
    />
  );
}
