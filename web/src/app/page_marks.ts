/** The moment the page first shows a screen that takes input (the welcome screen, or the
 * signed-in layout once its loading view is gone); marked once per page load, so that a
 * benchmark can read the page's time to interactive through the Performance API. */
export const INTERACTIVE_MARK = 'page-interactive';

/** The first frame painted with rows of the room list. */
export const ROOM_ROWS_PAINTED_MARK = 'room-list-rows-painted';

interface StartupMarkHandler {
  postMessage(step: string): void;
}

/** The shell's receiver of start-up steps: present only while the shell traces its start. */
function startupHandler(): StartupMarkHandler | undefined {
  const webkit = (globalThis as { webkit?: { messageHandlers?: { startupMark?: StartupMarkHandler } } }).webkit;
  return webkit?.messageHandlers?.startupMark;
}

/** Marks a step of the page's start once per page load, in the Performance API and, while the
 * shell traces its start, in the shell's time line of the launch. */
export function markStartup(step: string): void {
  if (performance.getEntriesByName(step).length > 0) return;
  performance.mark(step);
  startupHandler()?.postMessage(step);
}

/** Marks a step of opening a room in the shell's trace, each time it happens (only while the
 * shell traces): the steps of a room switch from the click to its rows painted. */
export function markRoomOpen(step: string): void {
  startupHandler()?.postMessage(`room-open-${step}`);
}

/** Whether the shell traces steps: the page skips the work of marking otherwise. */
export function tracingSteps(): boolean {
  return startupHandler() !== undefined;
}

export function markInteractive(): void {
  markStartup(INTERACTIVE_MARK);
}

/** Marks the first frame painted after rows of the room list were first rendered: the next
 * animation frame runs before that paint, the timer after it. */
export function markRowsPainted(): void {
  if (performance.getEntriesByName(ROOM_ROWS_PAINTED_MARK).length > 0) return;
  requestAnimationFrame(() => setTimeout(() => markStartup(ROOM_ROWS_PAINTED_MARK), 0));
}

/** Runs `work` once the first frame with rows of the room list has been painted: at once when it
 * already has been, else when its mark is made. */
export function afterRowsPainted(work: () => void): void {
  if (performance.getEntriesByName(ROOM_ROWS_PAINTED_MARK).length > 0) return work();
  const observer = new PerformanceObserver((entries) => {
    if (entries.getEntriesByName(ROOM_ROWS_PAINTED_MARK).length === 0) return;
    observer.disconnect();
    work();
  });
  observer.observe({ type: 'mark' });
}
