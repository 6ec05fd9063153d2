import { useQueries, useQuery, useQueryClient } from '@tanstack/react-query';
import { useSetAtom } from 'jotai';
import { useEffect, useMemo, useRef, useState, type MouseEvent } from 'react';
import { useTranslation } from 'react-i18next';
import { useNavigate, useParams } from 'react-router';

import { useClient } from '../app/client_context';
import { roomPath, spacePath } from '../app/room_paths';
import { useCreateDialogs } from '../create/dialog_state';
import { errorText, useToast } from '../feedback';
import { useRoomSettings } from '../hooks/core_queries';
import { maySendState } from '../hooks/permissions';
import { useContextMenu } from '../kit/ContextMenu';
import { anchorOf, type MenuItem } from '../kit/menu_items';
import type { HalvorClient } from '../rpc';
import { useRoomActions } from '../room_list/room_actions';
import { roomPickerAtom } from '../search/RoomSwitcher';
import { useAccountValue } from '../settings/local_value';
import { hierarchyKey, hierarchyQuery, HierarchyPrefetcher, subspacesOf, type HierarchyMap } from './hierarchy_cache';
import { isJoinedRoom, overviewSections, type OverviewRoom } from './overview_sections';
import { useAllSpaces, useRoomsById, useSpaceGraph } from './live_state';
import { indexGraph, SPACE_CHILD_EVENT } from './space_tree';
import { SpaceOverviewView } from './SpaceOverviewView';
import { PINNED_SUBSPACES_KEY } from './SpacesList';

export const OPEN_LOBBY_CATEGORIES_KEY = 'hv_open_lobby_categories';
/** Reloads that follow changes of the graph come at most this often per space. */
const GRAPH_RELOAD_MS = 500;

/** Reloads the hierarchies of the shown spaces when the graph's children of any of them change,
 * at most once per half second. */
function useReloadOnGraphChange(client: HalvorClient, spaceIds: readonly string[], signature: string) {
  const queries = useQueryClient();
  const first = useRef(true);
  const last = useRef(0);
  useEffect(() => {
    if (first.current) {
      first.current = false;
      return;
    }
    const reload = () => {
      last.current = Date.now();
      for (const id of spaceIds) void queries.invalidateQueries({ queryKey: hierarchyKey(id) });
    };
    const wait = Math.max(0, last.current + GRAPH_RELOAD_MS - Date.now());
    const timer = setTimeout(reload, wait);
    return () => clearTimeout(timer);
    // The signature stands for the ids and their children.
  }, [client, signature]);
}

/** The space route: the space's overview with its tree of rooms and sub-spaces. */
export function SpaceOverview() {
  const { spaceId = '' } = useParams();
  return <OverviewOfSpace key={spaceId} spaceId={spaceId} />;
}

function OverviewOfSpace({ spaceId }: { spaceId: string }) {
  const { t } = useTranslation();
  const client = useClient();
  const userId = client.userId<string>();
  const navigate = useNavigate();
  const toast = useToast();
  const dialogs = useCreateDialogs();
  const roomActions = useRoomActions();
  const menu = useContextMenu();
  const queries = useQueryClient();
  const openPicker = useSetAtom(roomPickerAtom);
  const rooms = useRoomsById();
  const spaces = useAllSpaces();
  const graph = useSpaceGraph();
  const graphIndex = useMemo(() => indexGraph(graph), [graph]);
  const [openList, setOpenList] = useAccountValue<string[]>(OPEN_LOBBY_CATEGORIES_KEY, [], userId);
  const [pinned, setPinned] = useAccountValue<string[]>(PINNED_SUBSPACES_KEY, [], userId);
  const [busy, setBusy] = useState<ReadonlySet<string>>(new Set());

  const root = useQuery(hierarchyQuery(client, userId, spaceId));
  // A joined space is in the space list; the room list may not carry it.
  const joined = isJoinedRoom(rooms.get(spaceId)) || spaces.some((space) => space.id === spaceId);
  const settings = useRoomSettings(joined ? spaceId : null);
  const canEdit = maySendState(settings.data, userId, SPACE_CHILD_EVENT);

  // Sub-spaces appear as their parents' hierarchies arrive; each gets its own cached query,
  // loaded once its section is opened (or by the background prefetch).
  const [known, setKnown] = useState<string[]>([]);
  const openKeys = useMemo(() => new Set(Array.isArray(openList) ? openList : []), [openList]);
  const subQueries = useQueries({
    queries: known.map((id) => ({
      ...hierarchyQuery(client, userId, id),
      enabled: openKeys.has(`${spaceId}::${id}`),
    })),
  });
  const hierarchies = useMemo(() => {
    const byId = new Map<string, HierarchyMap>();
    if (root.data) byId.set(spaceId, root.data);
    known.forEach((id, index) => {
      const data = subQueries[index]?.data;
      if (data) byId.set(id, data);
    });
    return byId;
  }, [root.data, spaceId, known, subQueries]);

  const joinedSpaces = useMemo(() => new Set(spaces.map((space) => space.id)), [spaces]);
  const sections = useMemo(
    () => overviewSections(spaceId, { graph: graphIndex, rooms, hierarchies: (id) => hierarchies.get(id), joinedSpaces }),
    [spaceId, graphIndex, rooms, hierarchies, joinedSpaces],
  );
  const subspaceIds = useMemo(() => sections.flatMap((s) => (s.spaceId ? [s.spaceId] : [])), [sections]);
  useEffect(() => {
    if (subspaceIds.some((id) => !known.includes(id))) setKnown((list) => [...list, ...subspaceIds.filter((id) => !list.includes(id))]);
  }, [subspaceIds, known]);

  // Once the space is loaded its sub-spaces are fetched in the background.
  const prefetcher = useMemo(() => new HierarchyPrefetcher(queries, client, userId), [queries, client, userId]);
  useEffect(() => {
    if (root.data) prefetcher.prefetch(subspacesOf(spaceId, root.data));
  }, [root.data, prefetcher, spaceId]);

  const shownSpaces = useMemo(() => [spaceId, ...subspaceIds], [spaceId, subspaceIds]);
  const signature = shownSpaces
    .map((id) => (graphIndex.get(id)?.children ?? []).map((c) => `${c.roomId}|${c.suggested}|${c.order ?? ''}`).join(','))
    .join(';');
  useReloadOnGraphChange(client, shownSpaces, signature);

  const summary = rooms.get(spaceId);
  const listed = spaces.find((space) => space.id === spaceId);
  const own = root.data?.rooms[spaceId];
  const header =
    joined || own
      ? {
          name: listed?.name || summary?.name || own?.name || spaceId,
          avatarMxc: listed?.avatarUrl ?? summary?.avatarUrl ?? own?.avatar_url ?? null,
          topic: summary?.topic ?? listed?.topic ?? own?.topic ?? null,
          memberCount: own?.num_joined_members || summary?.memberCount || listed?.memberCount || 0,
        }
      : null;

  const withBusy = async (id: string, work: () => Promise<unknown>, failureKey: 'explore.joinFailed' | 'explore.knockFailed') => {
    if (busy.has(id)) return;
    setBusy((set) => new Set(set).add(id));
    try {
      await work();
    } catch (error) {
      toast.error(t(failureKey, { error: errorText(error) }));
    } finally {
      setBusy((set) => {
        const next = new Set(set);
        next.delete(id);
        return next;
      });
    }
  };

  const copyLink = (id: string) => {
    const alias = rooms.get(id)?.canonicalAlias ?? hierarchies.get(spaceId)?.rooms[id]?.canonical_alias ?? null;
    void roomActions.copyLink({ id, canonicalAlias: alias });
  };
  const toggleSuggested = (parent: string, child: string, suggested: boolean) => {
    client.updateSpaceChild(parent, child, !suggested, null, false).catch((error) =>
      toast.error(t('common.error', { error: errorText(error) })),
    );
  };
  const remove = (parent: string, child: string) => {
    client.removeFromSpace(parent, child).then(
      () => void queries.invalidateQueries({ queryKey: hierarchyKey(parent) }),
      (error) => toast.error(t('room.space.removeFailed', { error: errorText(error) })),
    );
  };
  const spaceName = (id: string) => sections.find((s) => s.spaceId === id)?.spaceName ?? header?.name ?? id;
  const addItems = (id: string): MenuItem[] => [
    { label: t('room.create.title'), onClick: () => dialogs.createRoom(id) },
    { label: t('room.space.addExistingRoom'), onClick: () => openPicker({ type: 'add', spaceId: id, spaceName: spaceName(id), kind: 'room' }) },
    { label: t('room.addSubSpace'), onClick: () => dialogs.createSpace(id) },
    { label: t('room.space.addExistingSubSpace'), onClick: () => openPicker({ type: 'add', spaceId: id, spaceName: spaceName(id), kind: 'subspace' }) },
  ];
  const at = (event: MouseEvent<HTMLElement>) => anchorOf(event.currentTarget);

  return (
    <SpaceOverviewView
      spaceId={spaceId}
      header={header}
      joined={joined}
      loading={root.isFetching && !root.data}
      error={root.error ? errorText(root.error) : null}
      incomplete={root.data?.complete === false}
      sections={sections}
      openKeys={openKeys}
      busy={busy}
      canEdit={canEdit}
      loadingSections={new Set(known.filter((_, i) => subQueries[i]?.isFetching && !subQueries[i]?.data).map((id) => `${spaceId}::${id}`))}
      actions={{
        toggleSection: (key) => setOpenList(openKeys.has(key) ? [...openKeys].filter((k) => k !== key) : [...openKeys, key]),
        openRoom: (room: OverviewRoom) =>
          navigate(roomPath({ id: room.roomId, isSpace: false, isDirect: rooms.get(room.roomId)?.isDirect ?? false }), {
            state: { sidebarView: 'space', currentSpaceId: spaceId },
          }),
        join: (id, via) => void withBusy(id, () => client.join(id, via.length > 0 ? via : null), 'explore.joinFailed'),
        knock: (id, via) => void withBusy(id, () => client.knock(id, null, via), 'explore.knockFailed'),
        openSpace: (id) => navigate(spacePath(id)),
        spaceMenu: (id, event) => {
          const target = id ?? spaceId;
          const section = sections.find((s) => s.spaceId === id);
          const items: MenuItem[] = [];
          if (id !== null) {
            items.push({ label: t('room.space.overview'), onClick: () => navigate(spacePath(id)) });
            const isPinned = pinned.includes(id);
            items.push({
              label: t(isPinned ? 'room.space.unpinFromSidebar' : 'room.space.pinToSidebar'),
              onClick: () => setPinned(isPinned ? pinned.filter((p) => p !== id) : [...pinned, id]),
            });
            if (canEdit && section) {
              items.push({
                label: t(section.isSuggested ? 'room.space.unsetSuggested' : 'room.space.setSuggested'),
                onClick: () => toggleSuggested(spaceId, id, section.isSuggested),
              });
              items.push({ label: t('room.space.removeRoom'), onClick: () => remove(spaceId, id) });
            }
          } else if (canEdit) {
            items.push(...addItems(spaceId), { divider: true });
          }
          items.push({ label: t('common.copyLink'), onClick: () => copyLink(target) });
          items.push({ divider: true }, { label: t('room.space.leave'), danger: true, onClick: () => void roomActions.leaveSpace(target, spaceName(target)) });
          menu.open(items, at(event));
        },
        roomMenu: (room, parent, event) => {
          const items: MenuItem[] = [{ label: t('common.copyLink'), onClick: () => copyLink(room.roomId) }];
          if (canEdit) {
            items.push(
              { label: t(room.isSuggested ? 'room.space.unsetSuggested' : 'room.space.setSuggested'), onClick: () => toggleSuggested(parent, room.roomId, room.isSuggested) },
              { label: t('room.space.removeRoom'), danger: true, onClick: () => remove(parent, room.roomId) },
            );
          }
          menu.open(items, at(event));
        },
        addMenu: (id, event) => menu.open(addItems(id), at(event)),
      }}
    />
  );
}
