import { useAtomValue, useSetAtom } from 'jotai';
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { useNavigate } from 'react-router';

import { roomPath } from '../app/room_paths';
import { createDialogAtom } from '../create/dialog_state';
import { useSwitchSidebarView } from '../room_list/navigation';
import { indexGraph } from '../spaces/space_tree';
import { useAllSpaces, useLiveRoomsWhile, useSpaceGraph } from '../spaces/live_state';
import { useOpenUserSettings } from '../user_settings/open_state';
import { GlobalSearchView } from './GlobalSearchView';
import { roomSearchFieldAtom, roomSearchProviderAtom } from './room_search_state';
import { RoomSwitcher } from './RoomSwitcher';
import type { SearchRow } from './search_sections';
import { switchTargets } from './switch_targets';

/** Where the title bar's search anchor stands, when it is visible. */
function searchAnchor(): { left: number; bottom: number; width: number } | null {
  const element = document.querySelector('[data-search-anchor]');
  if (!element) return null;
  const rect = element.getBoundingClientRect();
  if (rect.width === 0 || rect.height === 0) return null;
  return { left: rect.left, bottom: rect.bottom, width: rect.width };
}

/** The global search (Ctrl+K) over the signed-in client's rooms, spaces and the open room's
 * messages; the room picker, which shares its targets, is mounted with it. */
export function GlobalSearch({ open, onClose }: { open: boolean; onClose(): void }) {
  const navigate = useNavigate();
  const switchView = useSwitchSidebarView();
  const rooms = useLiveRoomsWhile(open);
  const spaces = useAllSpaces();
  const graph = useSpaceGraph();
  const provider = useAtomValue(roomSearchProviderAtom);
  const setSearchField = useSetAtom(roomSearchFieldAtom);
  const [anchor, setAnchor] = useState<ReturnType<typeof searchAnchor>>(null);
  const returnFocus = useRef<Element | null>(null);
  const openUserSettings = useOpenUserSettings();
  const setCreateDialog = useSetAtom(createDialogAtom);

  // Opening clears the room's search field and remembers where the focus was, to give it back.
  useEffect(() => {
    if (!open) return;
    returnFocus.current = document.activeElement;
    setSearchField(null);
    setAnchor(searchAnchor());
    return () => {
      const element = returnFocus.current;
      if (element instanceof HTMLElement && element.isConnected) element.focus();
    };
  }, [open, setSearchField]);

  const targets = useMemo(() => switchTargets(rooms, spaces), [rooms, spaces]);
  const spaceNameOf = useMemo(() => {
    const names = new Map(spaces.map((space) => [space.id, space.name]));
    const parentOf = new Map<string, string>();
    for (const node of indexGraph(graph).values()) {
      for (const child of node.children) if (!parentOf.has(child.roomId) && names.has(node.spaceId)) parentOf.set(child.roomId, node.spaceId);
    }
    return (roomId: string) => {
      const parent = parentOf.get(roomId);
      return parent ? (names.get(parent) ?? null) : null;
    };
  }, [spaces, graph]);
  const openRoomName = provider ? (targets.find((target) => target.roomId === provider.roomId)?.name ?? null) : null;

  const onRun = useCallback(
    (row: SearchRow, query: string) => {
      switch (row.type) {
        case 'place':
          if (row.place === 'home' || row.place === 'dms') switchView(row.place);
          else if (row.place === 'settings') openUserSettings();
          else setCreateDialog({ kind: 'explore' });
          return;
        case 'target':
          navigate(roomPath({ id: row.target.roomId, isSpace: row.target.kind === 'space', isDirect: row.target.kind === 'dm' }));
          return;
        case 'message':
          provider?.jumpTo(row.match.eventId);
          return;
        case 'showAll':
          if (provider) setSearchField({ roomId: provider.roomId, query: query.trim(), openedAt: Date.now() });
      }
    },
    [navigate, openUserSettings, provider, setCreateDialog, setSearchField, switchView],
  );

  return (
    <>
      <GlobalSearchView
        open={open}
        targets={targets}
        spaceNameOf={spaceNameOf}
        provider={provider}
        openRoomName={openRoomName}
        anchor={anchor}
        onRun={onRun}
        onClose={onClose}
      />
      <RoomSwitcher />
    </>
  );
}
