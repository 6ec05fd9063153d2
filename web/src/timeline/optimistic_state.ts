/** What every conversation view of the page shows before the server answers: messages being
 * deleted, and edits in flight by their new body. */
import { atom } from 'jotai';

export const deletingAtom = atom<ReadonlySet<string>>(new Set<string>());
export const editsInFlightAtom = atom<ReadonlyMap<string, string>>(new Map<string, string>());

/** A jump asked for by search results, notifications or links: consumed once by the room. */
export const jumpRequestAtom = atom<{ roomId: string; eventId: string } | null>(null);
