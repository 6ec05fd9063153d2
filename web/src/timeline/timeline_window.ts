/** The window of a timeline: the half-open range of entry indices that is drawn, kept steady
 * while the list below it changes. */

/** Entries drawn at first, and the step of every move. */
export const WINDOW_STEP = 80;

export interface TimelineWindow {
  start: number;
  end: number;
  epoch: number;
}

export const EMPTY_WINDOW: TimelineWindow = { start: 0, end: 0, epoch: 0 };

/** The last entries of a list of `length`, in a new epoch. */
export function lastWindow(length: number, epoch: number): TimelineWindow {
  return { start: Math.max(0, length - WINDOW_STEP), end: length, epoch: epoch + 1 };
}

/** The window around an index: `WINDOW_STEP` either side, clamped to the list. */
export function windowAround(index: number, length: number, epoch: number): TimelineWindow {
  return { start: Math.max(0, index - WINDOW_STEP), end: Math.min(length, index + WINDOW_STEP + 1), epoch };
}

/** The window after the list changed from `oldKeys` to `newKeys`: it keeps the keys of its
 * first and last entries; when either vanished the old indices are clamped. A window that
 * ended at the old end, while the view is at the bottom, follows the new end and moves its
 * start on by as many entries, so a live room keeps a window of constant size (at least a
 * step). */
export function reanchorWindow(
  window: TimelineWindow,
  oldKeys: readonly string[],
  newKeys: readonly string[],
  atBottom: boolean,
): TimelineWindow {
  const length = newKeys.length;
  if (length === 0) return { start: 0, end: 0, epoch: window.epoch };
  if (window.end <= window.start || oldKeys.length === 0) return lastWindow(length, window.epoch);

  const firstKey = oldKeys[window.start];
  const lastKey = oldKeys[window.end - 1];
  let start = firstKey === undefined ? -1 : newKeys.indexOf(firstKey);
  let end = lastKey === undefined ? -1 : newKeys.indexOf(lastKey) + 1;
  if (start < 0 || end <= 0 || end <= start) {
    start = Math.min(window.start, length - 1);
    end = Math.min(window.end, length);
    if (end <= start) return lastWindow(length, window.epoch);
  }
  const endedAtEnd = window.end >= oldKeys.length;
  if (endedAtEnd && atBottom && end < length) {
    // A window shorter than a step (a young room, all of it drawn) grows up to a step before
    // its start moves: moving it would hide the first rows and bring the placeholders of
    // older history above the rest until the view stepped back again.
    const size = Math.max(end - start, WINDOW_STEP);
    end = length;
    start = Math.min(Math.max(start, end - size), end - 1);
  }
  return { start, end, epoch: window.epoch };
}

/** The window moved back by one step (its end trimmed to `keepEnd`, the last row still within
 * reach below the view). */
export function stepBack(window: TimelineWindow, keepEnd: number): TimelineWindow {
  const start = Math.max(0, window.start - WINDOW_STEP);
  const end = Math.max(start + 1, Math.min(window.end, keepEnd));
  return { start, end, epoch: window.epoch };
}

/** The window moved forward by one step (its start trimmed to `keepStart`, the first row still
 * within reach above the view). */
export function stepForward(window: TimelineWindow, length: number, keepStart: number): TimelineWindow {
  const end = Math.min(length, window.end + WINDOW_STEP);
  const start = Math.min(end - 1, Math.max(window.start, keepStart));
  return { start: Math.max(0, start), end, epoch: window.epoch };
}
