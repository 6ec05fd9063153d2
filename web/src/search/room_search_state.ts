/** What the open room's timeline publishes for searching its loaded messages, and the state of
 * the room header's search field. The timeline sets the provider while it is mounted; the
 * global search reads it. */
import { atom } from 'jotai';

export interface MessageMatch {
  eventId: string;
  senderName: string;
  senderAvatar: string | null;
  body: string;
  ts: number;
}

export interface RoomSearchProvider {
  roomId: string;
  /** The loaded messages that match, newest first, at most `limit`, and how many match. */
  find(query: string, limit: number): { matches: MessageMatch[]; total: number };
  jumpTo(eventId: string): void;
}

export const roomSearchProviderAtom = atom<RoomSearchProvider | null>(null);

/** The room header's search field: open for a room with a query; `openedAt` changes when the
 * field should take the focus. */
export interface RoomSearchFieldState {
  roomId: string;
  query: string;
  openedAt: number;
}

export const roomSearchFieldAtom = atom<RoomSearchFieldState | null>(null);

/** What the open timeline reports back about the field's query. */
export interface RoomSearchResults {
  roomId: string;
  matchCount: number;
  /** The active match, counted from 0. */
  activeMatch: number;
  next(): void;
  prev(): void;
}

export const roomSearchResultsAtom = atom<RoomSearchResults | null>(null);
