import './finder.css';

import { useAtom, useAtomValue } from 'jotai';
import { useEffect, useRef } from 'react';
import { useTranslation } from 'react-i18next';

import { IconButton } from '../kit/IconButton';
import { IconArrowDown, IconArrowUp, IconSearch, IconX } from '../kit/icons';
import { roomSearchFieldAtom, roomSearchResultsAtom } from './room_search_state';

/** The room header's search over the open room's loaded messages; shown while the search state
 * names the room. */
export function RoomSearchField({ roomId, roomName }: { roomId: string; roomName: string }) {
  const { t } = useTranslation();
  const [state, setState] = useAtom(roomSearchFieldAtom);
  const results = useAtomValue(roomSearchResultsAtom);
  const input = useRef<HTMLInputElement>(null);
  const openedAt = state?.roomId === roomId ? state.openedAt : null;

  useEffect(() => {
    if (openedAt !== null) input.current?.focus();
  }, [openedAt]);

  if (!state || state.roomId !== roomId) return null;
  const mine = results?.roomId === roomId ? results : null;
  const count = mine?.matchCount ?? 0;
  return (
    <div className="hv-room-search" role="search">
      <IconSearch size={16} aria-hidden="true" />
      <span className="hv-room-search-room">{roomName}</span>
      <input
        ref={input}
        value={state.query}
        placeholder={t('room.header.searchMessages')}
        aria-label={t('room.header.searchMessages')}
        onChange={(event) => setState({ ...state, query: event.target.value })}
        onKeyDown={(event) => {
          if (event.key === 'Enter') {
            event.preventDefault();
            if (event.shiftKey) mine?.prev();
            else mine?.next();
          } else if (event.key === 'Escape') {
            event.preventDefault();
            setState(null);
          }
        }}
      />
      {state.query !== '' && (
        <span className="hv-room-search-count" aria-live="polite">
          {count === 0
            ? t('room.header.noResults')
            : t('room.header.searchResultCount', { active: (mine?.activeMatch ?? 0) + 1, total: count })}
        </span>
      )}
      {state.query !== '' && (
        <>
          <IconButton label={t('room.header.prevMatch')} size="sm" disabled={count === 0} onClick={() => mine?.prev()}>
            <IconArrowUp size={16} />
          </IconButton>
          <IconButton label={t('room.header.nextMatch')} size="sm" disabled={count === 0} onClick={() => mine?.next()}>
            <IconArrowDown size={16} />
          </IconButton>
        </>
      )}
      <IconButton label={t('common.close')} size="sm" onClick={() => setState(null)}>
        <IconX size={16} />
      </IconButton>
    </div>
  );
}
