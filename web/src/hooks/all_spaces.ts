/** One `watchAllSpaces` subscription per client for the whole page. */
import { applyListDiff, type ListDiff } from '../rpc';
import type { SpaceSummary } from '../state/room_records';
import { sharedWatch } from './shared_watch';

const EMPTY: SpaceSummary[] = [];

const allSpaces = sharedWatch<SpaceSummary[]>(
  (client, update) => client.watchAllSpaces((diffs: ListDiff<SpaceSummary>[]) => update((spaces) => applyListDiff(spaces, diffs))),
  EMPTY,
);

/** Counts one user of the client's list; answers the function that lets go of it. */
export const holdAllSpaces = allSpaces.hold;

/** Every joined space, from the page's one shared subscription. */
export const useAllSpaces = allSpaces.useValue;
