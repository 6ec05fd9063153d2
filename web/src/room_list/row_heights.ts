/** Row heights of the room list per interface density (desktop scale), known in advance so
 * that the virtual list never measures a row. */
import type { Preferences } from '../settings/preferences';

export interface RowHeights {
  room: number;
  header: number;
}

const TABLE: Record<Preferences['uiDensity'], RowHeights> = {
  compact: { room: 32, header: 22 },
  default: { room: 40, header: 26 },
  spacious: { room: 48, header: 32 },
};

/** Headers get a little air above them so groups read apart. */
export const HEADER_GAP = 8;

export function rowHeights(density: Preferences['uiDensity']): RowHeights {
  return TABLE[density] ?? TABLE.default;
}
