/** The grid of equal tiles that uses the stage best: for each number of columns the tile width
 * that fits both the width and (at 16:9) the height; the widest tile wins, the fewest columns
 * on a tie. */
export const TILE_GAP = 8;
const ASPECT = 16 / 9;

export interface GridFit {
  columns: number;
  rows: number;
  tileWidth: number;
  maxWidth: number;
}

export function bestGrid(tiles: number, width: number, height: number): GridFit {
  let best: GridFit = { columns: 1, rows: Math.max(1, tiles), tileWidth: 0, maxWidth: 0 };
  for (let columns = 1; columns <= Math.max(1, tiles); columns++) {
    const rows = Math.ceil(tiles / columns);
    const tileWidth = Math.floor(
      Math.min((width - TILE_GAP * (columns - 1)) / columns, ((height - TILE_GAP * (rows - 1)) / rows) * ASPECT),
    );
    if (tileWidth > best.tileWidth) {
      best = { columns, rows, tileWidth, maxWidth: columns * tileWidth + TILE_GAP * (columns - 1) };
    }
  }
  return best;
}
