/** The sections the global search shows for a query: places, recent targets, matching rooms
 * and spaces, and messages of the open room. */
import type { MessageMatch, RoomSearchProvider } from './room_search_state';
import { byActivity, matchTargets, parseQuery, type SwitchTarget } from './switch_targets';

export type PlaceId = 'home' | 'dms' | 'explore' | 'settings';
export const PLACE_IDS: readonly PlaceId[] = ['home', 'dms', 'explore', 'settings'];
export type SearchRow =
  | { type: 'place'; place: PlaceId }
  | { type: 'target'; target: SwitchTarget }
  | { type: 'message'; match: MessageMatch }
  | { type: 'showAll'; count: number };

export type SectionTitle = 'places' | 'recent' | 'roomsAndDms' | 'spaces' | 'messagesIn' | null;

export interface SearchSection {
  title: SectionTitle;
  rows: SearchRow[];
  /** What the section says when it has no rows. */
  empty?: 'noResults' | 'noMessages';
}

export const RECENT_COUNT = 6;
export const PREFIX_LIMIT = 20;
export const ROOM_LIMIT = 6;
export const SPACE_LIMIT = 3;
export const MESSAGE_LIMIT = 5;

const targetRow = (target: SwitchTarget): SearchRow => ({ type: 'target', target });

export function searchSections(
  rawQuery: string,
  targets: readonly SwitchTarget[],
  placeLabels: Record<PlaceId, string>,
  provider: RoomSearchProvider | null,
): SearchSection[] {
  const { kind, text } = parseQuery(rawQuery);
  if (kind === null && text === '') {
    return [
      { title: 'places', rows: PLACE_IDS.map((place) => ({ type: 'place', place })) },
      { title: 'recent', rows: byActivity(targets).slice(0, RECENT_COUNT).map(targetRow) },
    ];
  }
  if (kind !== null) {
    const ofKind = targets.filter((target) => target.kind === kind);
    return [
      {
        title: kind === 'space' ? 'spaces' : 'roomsAndDms',
        rows: matchTargets(ofKind, text).slice(0, PREFIX_LIMIT).map(targetRow),
        empty: 'noResults',
      },
    ];
  }
  const sections: SearchSection[] = [];
  const places = PLACE_IDS.filter((place) => placeLabels[place].toLowerCase().includes(text));
  if (places.length > 0) sections.push({ title: 'places', rows: places.map((place) => ({ type: 'place', place })) });
  const rooms = matchTargets(targets.filter((target) => target.kind !== 'space'), text).slice(0, ROOM_LIMIT);
  if (rooms.length > 0) sections.push({ title: 'roomsAndDms', rows: rooms.map(targetRow) });
  const spaces = matchTargets(targets.filter((target) => target.kind === 'space'), text).slice(0, SPACE_LIMIT);
  if (spaces.length > 0) sections.push({ title: 'spaces', rows: spaces.map(targetRow) });
  if (provider) {
    const found = provider.find(rawQuery.trim(), MESSAGE_LIMIT);
    const rows: SearchRow[] = found.matches.slice(0, MESSAGE_LIMIT).map((match) => ({ type: 'message', match }));
    if (rows.length > 0) rows.push({ type: 'showAll', count: found.total });
    sections.push({ title: 'messagesIn', rows, empty: 'noMessages' });
  }
  if (sections.every((section) => section.rows.length === 0)) return [{ title: null, rows: [], empty: 'noResults' }];
  return sections;
}

/** All rows of the sections, in display order (the keyboard moves over these). */
export function rowsOf(sections: readonly SearchSection[]): SearchRow[] {
  return sections.flatMap((section) => section.rows);
}
