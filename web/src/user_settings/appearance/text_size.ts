/** The chat text sizes the slider stops at, in pixels. */
export const TEXT_SIZE_STOPS = [12, 14, 15, 16, 18, 20, 24] as const;
export const DEFAULT_TEXT_SIZE = 15;

/** The index of the stop nearest to a size; on a tie, the smaller stop. A size between stops
 * (from another device, say) is shown at its nearest stop but kept as it is. */
export function nearestStopIndex(size: number): number {
  let best = 0;
  for (let index = 1; index < TEXT_SIZE_STOPS.length; index++) {
    if (Math.abs(TEXT_SIZE_STOPS[index] - size) < Math.abs(TEXT_SIZE_STOPS[best] - size)) best = index;
  }
  return best;
}
