/** One room's timeline as the conversation view uses it: the live timeline (or, after a jump
 * to an event that is not loaded, a timeline focused on that event), its visible entries, the
 * window that is drawn, pagination both ways, the unread divider and read marking. */
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';

import { isNotBuilt } from '../feedback/error_text';
import { usePublishThreadActivity } from '../room_panels/thread_activity';
import type { HalvorClient, RoomTimeline } from '../rpc';
import { isShown, visibleEntries } from './build_items';
import { entryKey, isEventEntry, type TimelineEntry } from './entry_types';
import { openTimeline, type OpenedTimeline, type TimelineKind } from './open_timeline';
import { readMarking, type ReadMarking } from './read_marking';
import { dividerPosition, type DividerPosition } from './read_state';
import { EMPTY_WINDOW, lastWindow, reanchorWindow, WINDOW_STEP, windowAround, type TimelineWindow } from './timeline_window';

const NO_ENTRIES: TimelineEntry[] = [];

export const PAGINATION_LIMIT_MS = 25_000;
export const JUMP_LIMIT_MS = 25_000;

export class ScrollbackTimeout extends Error {
  constructor() {
    super('Scrollback request timed out');
  }
}

interface Source {
  opened: OpenedTimeline;
  entries: TimelineEntry[];
  atStart: boolean;
  /** The event a focused timeline shows; null for the live one. */
  focus: string | null;
  /** The first page has answered: until then the view asks for no more history. */
  firstPageAnswered: boolean;
}

export interface UseTimelineOptions {
  client: HalvorClient;
  roomId: string;
  kind: TimelineKind;
  ownUserId: string;
  ignoredUsers: ReadonlySet<string>;
  /** Whether the view sits at the bottom of the live end (read when the list changes). */
  isAtBottom: () => boolean;
  privateReceipts: boolean;
  onScrollbackError(retry: () => void, error: unknown): void;
}


function race<T>(work: Promise<T>, limitMs: number): Promise<T> {
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new ScrollbackTimeout()), limitMs);
    work.then(resolve, reject).finally(() => clearTimeout(timer));
  });
}

export function useTimeline(options: UseTimelineOptions) {
  const { client, roomId, kind, ownUserId, ignoredUsers } = options;
  const latest = useRef(options);
  latest.current = options;
  const kindKey = JSON.stringify(kind);

  const [main, setMain] = useState<Source | null>(null);
  const [focused, setFocused] = useState<Source | null>(null);
  const focusedRef = useRef(focused);
  focusedRef.current = focused;
  const [paginating, setPaginating] = useState(false);
  const [divider, setDivider] = useState<DividerPosition | null>(null);
  const [jumpTarget, setJumpTarget] = useState<{ eventId: string; serial: number } | null>(null);
  const jumpTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const marking = useRef<ReadMarking | null>(null);
  const busy = useRef(false);
  // After a failed pagination nothing asks again on its own: the toast's retry does.
  const failed = useRef(false);

  const open = useCallback(
    (openKind: TimelineKind, focus: string | null, set: (update: (source: Source | null) => Source | null) => void) => {
      const opened = openTimeline(
        client,
        roomId,
        openKind,
        (entries) => set((source) => (source && source.opened === opened ? { ...source, entries } : source)),
        (atStart) => set((source) => (source && source.opened === opened ? { ...source, atStart, firstPageAnswered: true } : source)),
        // A failed opening leaves the list empty; history is asked for again from the view.
        () => set((source) => (source && source.opened === opened ? { ...source, firstPageAnswered: true } : source)),
      );
      set(() => ({ opened, entries: [], atStart: false, focus, firstPageAnswered: false }));
      return opened;
    },
    [client, roomId],
  );

  // The live timeline lives as long as the room (and kind) is open.
  useEffect(() => {
    const openKind = JSON.parse(kindKey) as TimelineKind;
    const opened = open(openKind, null, setMain);
    let closing = false;
    // The read position goes out once things are quiet; what is still waiting when the room
    // closes goes out then, for the room as a whole, as the timeline is gone by then.
    const roomMarking = readMarking(() => {
      const privately = latest.current.privateReceipts;
      if (closing || focusedRef.current) {
        if (openKind.type === 'main') void client.markRoomAsRead(roomId, privately).catch(() => {});
        return;
      }
      void opened.timeline.then((t) => t.markAsRead(privately)).catch(() => {});
    });
    marking.current = roomMarking;
    failed.current = false;
    setDivider(null);
    setFocused(null);
    return () => {
      closing = true;
      roomMarking.flush();
      opened.close();
      if (jumpTimer.current) clearTimeout(jumpTimer.current);
    };
  }, [open, kindKey, client, roomId]);

  useEffect(() => () => focused?.opened.close(), [focused?.opened]);

  usePublishThreadActivity(roomId, kind.type === 'main' ? (main?.entries ?? null) : null);
  const source = focused ?? main;
  const entries = source?.entries ?? NO_ENTRIES;
  const threadRootId = kind.type === 'thread' ? kind.rootEventId : null;
  const events = useMemo(
    () => visibleEntries(entries.filter(isEventEntry), ownUserId, ignoredUsers, threadRootId),
    [entries, ownUserId, ignoredUsers, threadRootId],
  );
  const keys = useMemo(() => events.map(entryKey), [events]);

  // The window follows the list: kept on its entries, following a live end.
  const [win, setWin] = useState<{ window: TimelineWindow; keys: string[]; source: Source | null }>({
    window: EMPTY_WINDOW,
    keys: [],
    source: null,
  });
  let range = win.window;
  if (win.keys !== keys || win.source?.opened !== source?.opened) {
    const sameSource = win.source?.opened === source?.opened;
    range = sameSource ? reanchorWindow(win.window, win.keys, keys, latest.current.isAtBottom()) : lastWindow(keys.length, win.window.epoch);
    setWin({ window: range, keys, source });
  }
  const setRange = useCallback((next: TimelineWindow) => setWin((current) => ({ ...current, window: next })), []);

  // The divider is placed once, when the room's entries first arrive.
  useEffect(() => {
    if (divider || !main || main.entries.length === 0) return;
    setDivider(dividerPosition(main.entries, ownUserId));
  }, [main, divider, ownUserId]);

  const timeline = useCallback(async (): Promise<RoomTimeline | null> => {
    const current = focused ?? main;
    return current ? current.opened.timeline : null;
  }, [focused, main]);

  const paginateBack = useCallback(async (retry = false) => {
    const current = focused ?? main;
    if (!current || current.atStart || !current.firstPageAnswered || busy.current || (failed.current && !retry)) return;
    failed.current = false;
    busy.current = true;
    setPaginating(true);
    const room = roomId;
    try {
      const target = await current.opened.timeline;
      const reached = await race(target.paginateBack<boolean>(WINDOW_STEP), PAGINATION_LIMIT_MS);
      if (reached) {
        const set = current.focus ? setFocused : setMain;
        set((s) => (s && s.opened === current.opened ? { ...s, atStart: true } : s));
      }
    } catch (error) {
      failed.current = true;
      if (latest.current.roomId === room) latest.current.onScrollbackError(() => void paginateBackRef.current(true), error);
    } finally {
      busy.current = false;
      setPaginating(false);
    }
  }, [focused, main, roomId]);
  const paginateBackRef = useRef(paginateBack);
  paginateBackRef.current = paginateBack;

  const returnToLive = useCallback(() => {
    setFocused(null);
    setWin((current) => ({ ...current, window: lastWindow(current.keys.length, current.window.epoch), source: null }));
  }, []);

  const paginateForward = useCallback(async (retry = false) => {
    if (!focused || busy.current || (failed.current && !retry)) return;
    failed.current = false;
    busy.current = true;
    setPaginating(true);
    try {
      const target = await focused.opened.timeline;
      const reached = await race(target.paginateForward<boolean>(WINDOW_STEP), PAGINATION_LIMIT_MS);
      if (reached) returnToLive();
    } catch (error) {
      failed.current = true;
      latest.current.onScrollbackError(() => void paginateForwardRef.current(true), error);
    } finally {
      busy.current = false;
      setPaginating(false);
    }
  }, [focused, returnToLive]);
  const paginateForwardRef = useRef(paginateForward);
  paginateForwardRef.current = paginateForward;

  /** Shows the event: in the window when loaded, else through a timeline focused on it. The
   * answer is false when the server cannot return it or it never shows up. */
  const jumpTo = useCallback(
    async (eventId: string): Promise<boolean> => {
      const index = keys.indexOf(eventId);
      const serial = Date.now();
      if (index >= 0) {
        setRange(windowAround(index, keys.length, range.epoch));
        setJumpTarget({ eventId, serial });
        return true;
      }
      try {
        await client.eventSource(roomId, eventId);
      } catch (error) {
        // A core that cannot look events up yet cannot tell whether this one exists: the
        // focused timeline decides, and the time limit drops the focus when it never shows.
        if (!isNotBuilt(error)) return false;
      }
      if (latest.current.roomId !== roomId) return false;
      open({ type: 'event', eventId }, eventId, setFocused);
      setJumpTarget({ eventId, serial });
      if (jumpTimer.current) clearTimeout(jumpTimer.current);
      jumpTimer.current = setTimeout(() => {
        setJumpTarget((target) => {
          if (target?.serial === serial) setFocused(null);
          return target?.serial === serial ? null : target;
        });
      }, JUMP_LIMIT_MS);
      return true;
    },
    [client, keys, open, roomId, setRange, range.epoch],
  );

  // A jump ends once its event is among the entries: the window moves around it.
  const [arrived, setArrived] = useState<{ eventId: string; serial: number } | null>(null);
  useEffect(() => {
    if (!jumpTarget) return;
    const index = keys.indexOf(jumpTarget.eventId);
    if (index < 0) return;
    if (jumpTimer.current) clearTimeout(jumpTimer.current);
    setRange(windowAround(index, keys.length, range.epoch));
    setArrived(jumpTarget);
    setJumpTarget(null);
  }, [jumpTarget, keys, setRange, range.epoch]);

  /** Marks the room read up to its latest event, once per latest event and quiet moment. */
  const markRead = useCallback(() => {
    const entries = main?.entries ?? NO_ENTRIES;
    let lastId: string | null = null;
    for (let i = entries.length - 1; i >= 0 && lastId === null; i--) {
      const entry = entries[i];
      if (isEventEntry(entry) && isShown(entry)) lastId = entry.eventId;
    }
    if (!lastId || !document.hasFocus()) return;
    marking.current?.request(lastId);
  }, [main]);

  return {
    timeline,
    mainTimeline: main?.opened.timeline ?? null,
    entries,
    events,
    range,
    setRange,
    liveTimelineLinked: !focused,
    canPaginateBack: !!source && !source.atStart,
    rangeAtStart: range.start === 0,
    rangeAtEnd: range.end >= events.length,
    isPaginating: paginating || !source?.firstPageAnswered,
    timelineResetEpoch: range.epoch,
    divider,
    clearUnreadDivider: () => setDivider({ readUpTo: null, firstUnread: null }),
    paginateBack,
    paginateForward,
    jumpTo,
    arrived,
    returnToLive,
    markRead,
  };
}
