/** Row heights of the room list per interface density and scale, known in advance so that the
 * virtual list never measures a row; the same table sizes the rows through the root's tokens. */
import type { Preferences } from '../settings/preferences';
import { DENSITY_TABLES, type UiScale } from '../theme/density';

export interface RowHeights {
  room: number;
  header: number;
}

/** Headers get a little air above them so groups read apart. */
export const HEADER_GAP = 8;

export function rowHeights(density: Preferences['uiDensity'], scale: UiScale = 'desktop'): RowHeights {
  const table = DENSITY_TABLES[scale];
  const sizes = table[density] ?? table.default;
  return { room: sizes.roomRow, header: sizes.categoryHeader };
}
