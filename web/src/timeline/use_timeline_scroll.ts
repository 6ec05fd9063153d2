/** The scrolling of the conversation: held at the bottom while the person is there, the
 * window stepped when a paginator anchor comes into view (with the visible rows kept where
 * they were), rows centred for jumps, and new arrivals marked. */
import { useCallback, useEffect, useLayoutEffect, useRef, useState, type FocusEvent, type MutableRefObject } from 'react';

import type { TimelineRow } from './build_items';
import type { TimelineWindow } from './timeline_window';

/** Within this distance of the bottom the view counts as pinned there. */
const PIN_SLACK_PX = 4;
/** Rows further below the view than this many viewport heights are dropped on a step back. */
const KEEP_VIEWPORTS = 2;

export interface ScrollOptions {
  rows: readonly TimelineRow[];
  range: TimelineWindow;
  eventsLength: number;
  atBottom: MutableRefObject<boolean>;
  live: boolean;
  /** Moves the window back (true), or asks for older history (false: nothing moved). */
  onBack(keepEnd: number): boolean;
  /** Moves the window forward (true), or asks for newer history (false: nothing moved). */
  onForward(keepStart: number): boolean;
  onAtBottom(): void;
  indexOf(key: string): number;
  /** A pagination is running; when it ends the anchors are checked again. */
  paginating: boolean;
}

interface Anchor {
  key: string;
  offset: number;
}

const rowSelector = (key: string) => `[data-event-id="${key.replace(/["\\]/g, '\\$&')}"]`;

export function useTimelineScroll(options: ScrollOptions) {
  const scrollerRef = useRef<HTMLDivElement>(null);
  const listRef = useRef<HTMLDivElement>(null);
  const backRef = useRef<HTMLDivElement>(null);
  const forwardRef = useRef<HTMLDivElement>(null);
  const anchor = useRef<Anchor | null>(null);
  const pinned = useRef(true);
  const frame = useRef<number | null>(null);
  const [atBottomState, setAtBottomState] = useState(true);
  const latest = useRef(options);
  latest.current = options;
  const lastKey = useRef<string | null>(null);
  /** The scroll offset at the last scroll event, to tell scrolling up from other scrolls. */
  const lastTop = useRef(0);
  const newKeys = useRef(new Set<string>());
  // Whether the keyboard is in the conversation: set when focus enters it, cleared when focus
  // or a click goes elsewhere. Focus that vanishes with a row is not a move elsewhere.
  const keyboardInside = useRef(false);

  const rowElements = () => [...(listRef.current?.querySelectorAll<HTMLElement>(':scope > [data-event-id]') ?? [])];

  /** Remembers the first row in view and its distance from the top, to restore after a change. */
  const keepAnchor = () => {
    const scroller = scrollerRef.current;
    if (!scroller) return;
    const top = scroller.getBoundingClientRect().top;
    const first = rowElements().find((element) => element.getBoundingClientRect().bottom > top);
    if (first) anchor.current = { key: first.dataset.eventId!, offset: first.getBoundingClientRect().top - top };
  };

  const setPinned = (value: boolean) => {
    pinned.current = value;
    latest.current.atBottom.current = value;
    setAtBottomState(value);
  };

  const toBottom = useCallback(() => {
    const scroller = scrollerRef.current;
    if (!scroller) return;
    scroller.scrollTop = scroller.scrollHeight;
    pinned.current = true;
    latest.current.atBottom.current = true;
    setAtBottomState(true);
  }, []);

  const visible = (element: HTMLElement | null) => {
    const scroller = scrollerRef.current;
    if (!element || !scroller) return false;
    const box = element.getBoundingClientRect();
    const view = scroller.getBoundingClientRect();
    return box.bottom >= view.top - view.height / 2 && box.top <= view.bottom + view.height / 2;
  };

  const check = useCallback(() => {
    frame.current = null;
    const scroller = scrollerRef.current;
    if (!scroller || anchor.current) return;
    const { range, eventsLength, live, indexOf } = latest.current;
    if (visible(backRef.current)) {
      const limit = scroller.getBoundingClientRect().bottom + scroller.clientHeight * KEEP_VIEWPORTS;
      const beyond = rowElements().find((element) => element.getBoundingClientRect().top > limit);
      const keepEnd = beyond ? indexOf(beyond.dataset.eventId!) : range.end;
      keepAnchor();
      if (!latest.current.onBack(keepEnd < 0 ? range.end : keepEnd)) anchor.current = null;
      return;
    }
    const atEnd = range.end >= eventsLength;
    if (visible(forwardRef.current) && (!atEnd || !live)) {
      const limit = scroller.getBoundingClientRect().top - scroller.clientHeight * KEEP_VIEWPORTS;
      const above = rowElements().filter((element) => element.getBoundingClientRect().bottom < limit);
      const last = above[above.length - 1];
      const keepStart = last ? indexOf(last.dataset.eventId!) + 1 : range.start;
      keepAnchor();
      if (!latest.current.onForward(Math.max(range.start, keepStart))) anchor.current = null;
    }
  }, []);

  const schedule = useCallback(() => {
    if (frame.current === null) frame.current = requestAnimationFrame(check);
  }, [check]);

  const onScroll = useCallback(() => {
    const scroller = scrollerRef.current;
    if (!scroller) return;
    const { range, eventsLength, live } = latest.current;
    const top = scroller.scrollTop;
    const scrolledUp = top < lastTop.current;
    lastTop.current = top;
    const atLiveEnd = range.end >= eventsLength && live;
    const nearBottom = scroller.scrollHeight - top - scroller.clientHeight <= PIN_SLACK_PX;
    // Only the person scrolling up lets go of the bottom. A scroll that comes from the layout
    // (the composer growing again after a refused command, a banner or toast changing the
    // view's height) leaves the view pinned, and it goes back to the bottom.
    const next = atLiveEnd && (nearBottom || (pinned.current && !scrolledUp));
    if (next && !nearBottom) scroller.scrollTop = scroller.scrollHeight;
    if (next !== pinned.current) setPinned(next);
    if (next) latest.current.onAtBottom();
    schedule();
  }, [schedule]);

  // A new epoch starts at the bottom.
  useLayoutEffect(() => {
    anchor.current = null;
    pinned.current = true;
    latest.current.atBottom.current = true;
    setAtBottomState(true);
    newKeys.current.clear();
  }, [options.range.epoch]);

  // After each change of the rows: restore the anchor, or hold the bottom, then check anchors.
  useLayoutEffect(() => {
    const scroller = scrollerRef.current;
    if (!scroller) return;
    const kept = anchor.current;
    if (kept) {
      anchor.current = null;
      const element = listRef.current?.querySelector<HTMLElement>(rowSelector(kept.key));
      if (element) scroller.scrollTop += element.getBoundingClientRect().top - scroller.getBoundingClientRect().top - kept.offset;
    } else if (pinned.current) {
      scroller.scrollTop = scroller.scrollHeight;
    }
    keepKeyboardInside();
    schedule();
  }, [options.rows, options.paginating, schedule]);

  // New arrivals at the end: marked new, and read when the person is at the bottom.
  useEffect(() => {
    const rows = options.rows;
    const last = rows[rows.length - 1]?.eventId ?? null;
    const previous = lastKey.current;
    if (previous && last !== previous) {
      const at = rows.findIndex((row) => row.eventId === previous);
      if (at >= 0) for (const row of rows.slice(at + 1)) newKeys.current.add(row.eventId);
    }
    // Only rows in the window need the mark: a long flood must not pile up every key it brought.
    if (newKeys.current.size > rows.length) {
      const shown = new Set(rows.map((row) => row.eventId));
      for (const key of newKeys.current) if (!shown.has(key)) newKeys.current.delete(key);
    }
    lastKey.current = last;
    if (pinned.current) latest.current.onAtBottom();
  }, [options.rows]);

  // Pictures that load, and a resized window, keep a pinned view at the bottom.
  useEffect(() => {
    const scroller = scrollerRef.current;
    const list = listRef.current;
    if (!scroller || !list || typeof ResizeObserver === 'undefined') return;
    const observer = new ResizeObserver(() => {
      if (pinned.current) scroller.scrollTop = scroller.scrollHeight;
      schedule();
    });
    observer.observe(list);
    observer.observe(scroller);
    return () => observer.disconnect();
  }, [schedule]);

  useEffect(() => {
    const onFocus = () => pinned.current && latest.current.onAtBottom();
    window.addEventListener('focus', onFocus);
    return () => window.removeEventListener('focus', onFocus);
  }, []);

  useEffect(() => () => {
    if (frame.current !== null) cancelAnimationFrame(frame.current);
  }, []);

  // Whatever lets go of the focused element (a row, or a button inside one), focus comes back.
  useEffect(() => {
    const list = listRef.current;
    if (!list || typeof MutationObserver === 'undefined') return;
    const observer = new MutationObserver(() => keepKeyboardInside());
    observer.observe(list, { childList: true, subtree: true });
    return () => observer.disconnect();
    // keepKeyboardInside reads only refs.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  // A click outside the conversation takes the keyboard elsewhere, even onto nothing focusable.
  useEffect(() => {
    const onPointer = (event: MouseEvent) => {
      if (!scrollerRef.current?.contains(event.target as Node)) keyboardInside.current = false;
    };
    document.addEventListener('mousedown', onPointer, true);
    return () => document.removeEventListener('mousedown', onPointer, true);
  }, []);

  /** Puts focus back into the conversation when the row that held it was let go of (the window
   * stepped, or history loaded): PageUp and PageDown would otherwise stop until the next click.
   * The first row in view that can hold focus takes it (a room's opening state rows cannot),
   * else the scroller. */
  function keepKeyboardInside() {
    const scroller = scrollerRef.current;
    if (!scroller || !keyboardInside.current) return;
    const active = document.activeElement;
    if (active && active !== document.body && active.isConnected) return;
    const top = scroller.getBoundingClientRect().top;
    const first = rowElements().find((element) => element.tabIndex >= 0 && element.getBoundingClientRect().bottom > top);
    (first ?? scroller).focus({ preventScroll: true });
  }

  const onFocus = useCallback(() => {
    keyboardInside.current = true;
  }, []);
  const onBlur = useCallback((event: FocusEvent) => {
    const to = event.relatedTarget as Node | null;
    if (to && !scrollerRef.current?.contains(to)) keyboardInside.current = false;
  }, []);

  /** Scrolls the row to the middle of the view, unless it is already fully in view. */
  const centre = useCallback((key: string) => {
    requestAnimationFrame(() => {
      const scroller = scrollerRef.current;
      const element = listRef.current?.querySelector<HTMLElement>(rowSelector(key));
      if (!scroller || !element) return;
      const view = scroller.getBoundingClientRect();
      const box = element.getBoundingClientRect();
      if (box.top >= view.top && box.bottom <= view.bottom) return;
      setPinned(false);
      const smooth = !document.documentElement.classList.contains('reduced-motion');
      scroller.scrollTo({
        top: scroller.scrollTop + box.top - view.top - view.height / 2 + box.height / 2,
        behavior: smooth ? 'smooth' : 'auto',
      });
    });
  }, []);

  /** Puts the row at the top of the view (where the unread part begins). */
  const alignTop = useCallback((key: string) => {
    const scroller = scrollerRef.current;
    const element = listRef.current?.querySelector<HTMLElement>(rowSelector(key));
    if (!scroller || !element) return false;
    const offset = element.getBoundingClientRect().top - scroller.getBoundingClientRect().top;
    if (scroller.scrollTop + offset >= scroller.scrollHeight - scroller.clientHeight - PIN_SLACK_PX) return false;
    setPinned(false);
    scroller.scrollTop += offset;
    return true;
  }, []);

  return {
    alignTop,
    scrollerRef,
    listRef,
    backRef,
    forwardRef,
    onScroll,
    onFocus,
    onBlur,
    atBottomState,
    toBottom,
    centre,
    isNew: (key: string) => newKeys.current.has(key),
  };
}
