import './finder.css';

import { useMemo, useState } from 'react';
import { createPortal } from 'react-dom';
import { useTranslation } from 'react-i18next';

import { Avatar } from '../kit/Avatar';
import { classNames } from '../kit/class_names';
import { clockTime } from '../kit/format';
import { IconCompass, IconHome, IconMessageCircle, IconSearch, IconSettings } from '../kit/icons';
import type { RoomSearchProvider } from './room_search_state';
import { rowsOf, searchSections, type PlaceId, type SearchRow } from './search_sections';
import { messageSnippet, parseQuery, type SwitchTarget } from './switch_targets';
import { FinderFooter, Marked, TargetIcon, UnreadBadge } from './TargetParts';
import { useFinderList } from './use_finder_list';

export interface GlobalSearchModel {
  open: boolean;
  targets: readonly SwitchTarget[];
  /** The name of the space a room or space sits in, for the row's " · " note. */
  spaceNameOf(roomId: string): string | null;
  /** The open room's message search, when its timeline offers one. */
  provider: RoomSearchProvider | null;
  /** The open room's name, for the message section's title. */
  openRoomName: string | null;
  /** Where the title bar's search field stands, or null to sit at the top of the window. */
  anchor: { left: number; bottom: number; width: number } | null;
  onRun(row: SearchRow, query: string): void;
  onClose(): void;
}

const PLACE_LABEL_KEYS = {
  home: 'room.home',
  dms: 'room.dm.directMessages',
  explore: 'explore.title',
  settings: 'settings.userSettings',
} as const satisfies Record<PlaceId, string>;

const PLACE_ICONS = { home: IconHome, dms: IconMessageCircle, explore: IconCompass, settings: IconSettings };

export const SEARCH_MAX_WIDTH = 640;

/** The global search: a field and sectioned results, driven by the keyboard. */
export function GlobalSearchView({ open, ...rest }: GlobalSearchModel) {
  if (!open) return null;
  return <OpenSearch {...rest} />;
}

function OpenSearch({ targets, spaceNameOf, provider, openRoomName, anchor, onRun, onClose }: Omit<GlobalSearchModel, 'open'>) {
  const { t } = useTranslation();
  const [query, setQuery] = useState('');

  const placeLabels = useMemo(
    () => ({
      home: t(PLACE_LABEL_KEYS.home),
      dms: t(PLACE_LABEL_KEYS.dms),
      explore: t(PLACE_LABEL_KEYS.explore),
      settings: t(PLACE_LABEL_KEYS.settings),
    }),
    [t],
  );
  const sections = useMemo(() => searchSections(query, targets, placeLabels, provider), [query, targets, placeLabels, provider]);
  const rows = useMemo(() => rowsOf(sections), [sections]);
  const marked = parseQuery(query).text;
  const { current, setHighlight, input, list, onKeyDown } = useFinderList(rows.length, rows);

  const run = (row: SearchRow | undefined) => {
    if (!row) return;
    onClose();
    onRun(row, query);
  };

  const width = anchor ? Math.min(SEARCH_MAX_WIDTH, window.innerWidth - 32) : undefined;
  const left = anchor && width !== undefined ? Math.max(16, Math.min(window.innerWidth - width - 16, anchor.left + anchor.width / 2 - width / 2)) : undefined;
  const style = anchor ? { top: anchor.bottom + 6, left, width } : undefined;

  let index = -1;
  return createPortal(
    <div
      className="hv-finder-backdrop"
      onMouseDown={(event) => {
        if (event.target === event.currentTarget) onClose();
      }}
    >
      <div
        className={classNames('hv-finder hv-global-search', !anchor && 'hv-finder-top')}
        style={style}
        role="dialog"
        aria-modal="true"
        aria-label={t('roomSwitcher.title')}
        onKeyDown={(event) => onKeyDown(event, (index) => run(rows[index]), onClose)}
      >
        <div className="hv-finder-field">
          <IconSearch size={18} aria-hidden="true" />
          <input
            ref={input}
            value={query}
            placeholder={t('titleBar.search')}
            aria-label={t('roomSwitcher.title')}
            role="combobox"
            aria-expanded="true"
            aria-controls="hv-global-search-list"
            onChange={(event) => {
              setQuery(event.target.value);
              setHighlight(0);
            }}
          />
        </div>
        <div className="hv-finder-list" id="hv-global-search-list" role="listbox" ref={list}>
          {sections.map((section, sectionIndex) => (
            <div className="hv-finder-section" key={`${section.title}-${sectionIndex}`} role="group">
              {section.title && (
                <div className="hv-finder-section-title">
                  {section.title === 'messagesIn'
                    ? t('globalSearch.messagesIn', { room: openRoomName ?? '' })
                    : t(`globalSearch.${section.title}`)}
                </div>
              )}
              {section.rows.length === 0 && section.empty && (
                <div className="hv-finder-empty">{t(`globalSearch.${section.empty}`)}</div>
              )}
              {section.rows.map((row) => {
                index++;
                const mine = index;
                return (
                  <div
                    key={rowKey(row)}
                    role="option"
                    aria-selected={mine === current}
                    data-highlighted={mine === current}
                    className={classNames('hv-finder-row', mine === current && 'hv-finder-row-active')}
                    onMouseMove={() => mine !== current && setHighlight(mine)}
                    onClick={() => run(row)}
                  >
                    <RowBody row={row} query={marked} placeLabels={placeLabels} spaceNameOf={spaceNameOf} openRoomName={openRoomName} />
                  </div>
                );
              })}
            </div>
          ))}
        </div>
        <FinderFooter />
      </div>
    </div>,
    document.body,
  );
}

function rowKey(row: SearchRow): string {
  switch (row.type) {
    case 'place':
      return `place:${row.place}`;
    case 'target':
      return `target:${row.target.roomId}`;
    case 'message':
      return `message:${row.match.eventId}`;
    case 'showAll':
      return 'show-all';
  }
}

function RowBody({
  row,
  query,
  placeLabels,
  spaceNameOf,
  openRoomName,
}: {
  row: SearchRow;
  query: string;
  placeLabels: Record<PlaceId, string>;
  spaceNameOf(roomId: string): string | null;
  openRoomName: string | null;
}) {
  const { t } = useTranslation();
  switch (row.type) {
    case 'place': {
      const Icon = PLACE_ICONS[row.place];
      return (
        <>
          <span className="hv-finder-icon" aria-hidden="true">
            <Icon size={16} />
          </span>
          <span className="hv-finder-name">
            <Marked text={placeLabels[row.place]} query={query} />
          </span>
        </>
      );
    }
    case 'target': {
      const parent = row.target.kind === 'dm' ? null : spaceNameOf(row.target.roomId);
      return (
        <>
          <TargetIcon target={row.target} />
          <span className="hv-finder-name">
            <Marked text={row.target.name} query={query} />
            {parent && <span className="hv-finder-note"> · {parent}</span>}
          </span>
          <UnreadBadge target={row.target} />
        </>
      );
    }
    case 'message':
      return (
        <>
          <Avatar name={row.match.senderName} mxcUrl={row.match.senderAvatar} size="xs" />
          <span className="hv-finder-message">
            <span className="hv-finder-message-head">
              <span className="hv-finder-sender">{row.match.senderName}</span>
              <span className="hv-finder-note">{clockTime(row.match.ts)}</span>
            </span>
            <span className="hv-finder-snippet">
              <Marked text={messageSnippet(row.match.body, query)} query={query} />
            </span>
          </span>
        </>
      );
    case 'showAll':
      return (
        <span className="hv-finder-name hv-finder-show-all">
          {t('globalSearch.showAll', { count: row.count, room: openRoomName ?? '' })}
        </span>
      );
  }
}
