/** Typing notices: on at the first change, off after four idle seconds, a send, or leaving. */
import { useCallback, useEffect, useRef } from 'react';

import type { RoomTimeline } from '../rpc';

const IDLE_MS = 4000;

export function useTypingNotices(timeline: RoomTimeline | null, enabled: boolean) {
  const on = useRef<RoomTimeline | null>(null);
  const timer = useRef<ReturnType<typeof setTimeout>>(undefined);

  const stop = useCallback(() => {
    clearTimeout(timer.current);
    const current = on.current;
    on.current = null;
    // A failed notice changes nothing for the person typing.
    current?.setTyping(false).catch(() => undefined);
  }, []);

  const changed = useCallback(() => {
    if (!enabled || !timeline) return;
    if (on.current !== timeline) {
      on.current = timeline;
      timeline.setTyping(true).catch(() => undefined);
    }
    clearTimeout(timer.current);
    timer.current = setTimeout(stop, IDLE_MS);
  }, [enabled, timeline, stop]);

  useEffect(() => stop, [stop, timeline]);
  return { changed, stop };
}
