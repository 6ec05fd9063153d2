/** The conversation's steps in the shell's trace of a room switch: the view mounted, its first
 * rows committed and the frame that painted them. Nothing happens unless the shell traces. */
import { useEffect, useLayoutEffect, useRef } from 'react';

import { markRoomOpen, tracingSteps } from '../app/page_marks';

export function useRoomOpenMarks(roomId: string, rowCount: number): void {
  const marked = useRef<{ roomId: string; rows: boolean } | null>(null);
  useLayoutEffect(() => {
    if (!tracingSteps()) return;
    if (marked.current?.roomId !== roomId) {
      marked.current = { roomId, rows: false };
      markRoomOpen('view-committed');
    }
    if (rowCount === 0 || marked.current.rows) return;
    marked.current.rows = true;
    markRoomOpen('rows-committed');
    // The next animation frame runs before the paint of these rows, the timer after it.
    requestAnimationFrame(() => setTimeout(() => markRoomOpen('rows-painted'), 0));
  }, [roomId, rowCount]);
  // Cleared on leaving, so that opening the room again is traced again.
  useEffect(() => () => void (marked.current = null), []);
}
