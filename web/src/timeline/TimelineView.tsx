/** A room's conversation: its rows, pagination both ways and the message actions. The room
 * view places it between the header and the composer; a thread panel places it with a thread
 * focus. Actions that need the composer or a side panel are handed back to the room view. */
import './timeline.css';
import { useAtom, useAtomValue } from 'jotai';
import { Fragment, useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { useLocation } from 'react-router';

import { useToast } from '../feedback';
import { useMembers, useRoomSettings, useRoomSummary } from '../hooks/core_queries';
import { useAccountData, useRoomDetails, useTyping, type TypingUser } from '../hooks/live_values';
import { maySendMessage } from '../hooks/permissions';
import { useClient, useOwnUserId } from '../hooks/use_client';
import { usernameColour } from '../kit/avatar_colour';
import { dayLabel } from '../kit/format';
import { IconButton } from '../kit/IconButton';
import { ReportMessageModal } from '../kit/ReportMessageModal';
import { useConnectionOffline } from '../media/connection';
import { setMediaAccount } from '../media/decrypted_media_store';
import type { RoomTimeline } from '../rpc';
import { usePreferences } from '../settings/preferences';
import { MESSAGE_LAYOUT_KEY } from '../settings/synced_settings';
import { useAccountValue, useGlobalValue } from '../settings/local_value';
import { buildItems, reuseRows, type TimelineRow } from './build_items';
import { entryKey } from './entry_types';
import { dayLabeller, entryLookup, startOfLocalDay } from './entry_lookup';
import { messageLayoutOf } from './message_layout';
import { EmoticonsContext, useRoomEmoticons } from '../message_body/use_room_emoticons';
import { EventSourceDialog, type SourceRequest } from './EventSourceDialog';
import { HIDDEN_MEDIA_KEY, visibilityCovers, withHidden, withoutHidden, type HiddenMedia } from './hidden_media';
import type { Cover } from '../message_body/MediaBody';
import { IconArrowDown } from './icons';
import { deletingAtom, editsInFlightAtom, jumpRequestAtom } from './optimistic_state';
import { attributeReceipts, type MemberInfo, type ReceiptUser } from './read_state';
import { stepBack, stepForward } from './timeline_window';
import { TimelineRowView, type RowContext } from './TimelineRowView';
import { useMessageActions } from './use_message_actions';
import { useTimeline } from './use_timeline';
import { UpgradedBanner } from './UpgradedBanner';
import { useTimelineScroll } from './use_timeline_scroll';
import { useRoomOpenMarks } from './use_room_open_marks';
import { useRoomSearch } from './use_room_search';
import { DropZoneOverlay } from '../attachments/DropZoneOverlay';
import { useFileDrop } from '../attachments/use_file_drop';

/** Which part of a room the view shows. */
export type TimelineFocus =
  | { kind: 'live' }
  | { kind: 'thread'; rootId: string }
  | { kind: 'event'; eventId: string };

/** What the room view does when a person picks an action on a message. */
export interface TimelineActions {
  onReply(eventId: string): void;
  onEdit(eventId: string): void;
  onOpenThread(rootId: string): void;
  /** Opens a user's profile at the element clicked (avatars, pills, names in notices). */
  onOpenProfile?(userId: string, anchor: HTMLElement | null): void;
  /** Puts a mention of the user into the composer (a click on a sender's name). */
  onMention?(userId: string, displayName: string): void;
  /** Files dropped on the conversation, for the composer's tray. */
  onDropFiles?(files: File[]): void;
}

export interface TimelineViewProps {
  roomId: string;
  focus: TimelineFocus;
  actions: TimelineActions;
  /** The in-room search: while set, the matches replace the rows. */
  searchQuery?: string;
}

const FLASH_MS = 1_600;
const DECRYPTING_RECHECK_MS = 5_000;
const NO_IGNORED: ReadonlySet<string> = new Set();
/** The local switch that shows the tools for developers, such as an event's source. */
const DEVELOPER_MODE_KEY = 'hv_developer_mode';

function Skeletons() {
  return (
    <div className="hv-skeletons" aria-hidden="true">
      {[
        [55, 35],
        [70, 50],
        [45, 60],
      ].map(([first, second], index) => (
        <div key={index} className="hv-skeleton-row">
          <span className="hv-skeleton-avatar" />
          <span className="hv-skeleton-lines">
            <span className="hv-skeleton-line" style={{ width: `${first}%` }} />
            <span className="hv-skeleton-line" style={{ width: `${second}%` }} />
          </span>
        </div>
      ))}
    </div>
  );
}

function kindOf(focus: TimelineFocus) {
  return focus.kind === 'thread' ? ({ type: 'thread', rootEventId: focus.rootId } as const) : ({ type: 'main' } as const);
}

/** Matches of the in-room search over the loaded events: body, HTML, sender, captions. */
function useDebounced<T>(value: T, delayMs: number): T {
  const [settled, setSettled] = useState(value);
  useEffect(() => {
    const timer = setTimeout(() => setSettled(value), delayMs);
    return () => clearTimeout(timer);
  }, [value, delayMs]);
  return settled;
}

export function TimelineView({ roomId, focus, actions, searchQuery }: TimelineViewProps) {
  const { t, i18n } = useTranslation();
  const client = useClient();
  const ownUserId = useOwnUserId();
  const toast = useToast();
  const [preferences] = usePreferences();
  const summary = useRoomSummary(roomId);
  const details = useRoomDetails(roomId);
  const settings = useRoomSettings(roomId).data;
  const members = useMembers(roomId).data;
  const ignoredContent = useAccountData<{ ignored_users?: Record<string, unknown> }>('m.ignored_user_list');
  const deleting = useAtomValue(deletingAtom);
  const edits = useAtomValue(editsInFlightAtom);
  const [jumpRequest, setJumpRequest] = useAtom(jumpRequestAtom);
  const [hidden, setHidden] = useAccountValue<HiddenMedia>(HIDDEN_MEDIA_KEY, {}, ownUserId || null);
  const [revealed, setRevealed] = useState<ReadonlySet<string>>(new Set());
  const [reportAnswer, setReportAnswer] = useState<((reason: string | null) => void) | null>(null);
  const [flashKey, setFlashKey] = useState<string | null>(null);
  const [sourceRequest, setSourceRequest] = useState<SourceRequest | null>(null);
  const [developerMode] = useGlobalValue<unknown>(DEVELOPER_MODE_KEY, false);
  const layout = messageLayoutOf(useGlobalValue<unknown>(MESSAGE_LAYOUT_KEY, 'modern')[0]);
  const [now, setNow] = useState(() => Date.now());
  const location = useLocation();
  const searching = useDebounced(searchQuery ?? '', 150).trim();

  useEffect(() => setMediaAccount(ownUserId || null), [ownUserId]);
  const offline = useConnectionOffline(client);
  const emoticons = useRoomEmoticons(roomId);
  const drop = useFileDrop(actions.onDropFiles);

  const ignoredUsers = useMemo(
    () => (ignoredContent?.ignored_users ? new Set(Object.keys(ignoredContent.ignored_users)) : NO_IGNORED),
    [ignoredContent],
  );
  const atBottom = useRef(true);
  const onScrollbackError = useCallback(
    (retry: () => void) => toast.error(t('timeline.loadFailed'), { actionLabel: t('common.retry'), onClick: retry }),
    [t, toast],
  );
  const view = useTimeline({
    client,
    roomId,
    kind: kindOf(focus),
    ownUserId,
    ignoredUsers,
    isAtBottom: () => atBottom.current,
    privateReceipts: !preferences.sendReadReceipts,
    onScrollbackError,
  });
  const { events, range } = view;

  // The first time each undecryptable entry was seen, for the short "decrypting" state.
  // Entries that were decrypted since, or left the list, are forgotten.
  const firstSeen = useRef(new Map<string, number>());
  let decryptingCount = 0;
  for (const entry of events) {
    if (entry.content.type !== 'unableToDecrypt') continue;
    decryptingCount++;
    if (!firstSeen.current.has(entryKey(entry))) firstSeen.current.set(entryKey(entry), Date.now());
  }
  if (firstSeen.current.size > decryptingCount) {
    const undecryptable = new Set(events.filter((entry) => entry.content.type === 'unableToDecrypt').map(entryKey));
    for (const key of firstSeen.current.keys()) if (!undecryptable.has(key)) firstSeen.current.delete(key);
  }
  useEffect(() => {
    if (decryptingCount === 0) return;
    const timer = setTimeout(() => setNow(Date.now()), DECRYPTING_RECHECK_MS);
    return () => clearTimeout(timer);
  }, [decryptingCount]);

  const memberNames = useMemo(() => new Map((members ?? []).filter((m) => m.displayName).map((m) => [m.userId, m.displayName!])), [members]);
  const memberInfo = useMemo<ReadonlyMap<string, MemberInfo> | null>(() => (members ? new Map(members.map((m) => [m.userId, m])) : null), [members]);
  const canSend = !settings || maySendMessage(settings, ownUserId, 'm.room.message');
  const previousRows = useRef<TimelineRow[]>([]);
  const today = startOfLocalDay(Date.now());
  const dateLabel = useMemo(() => dayLabeller((ts) => dayLabel(ts, t, i18n.language)), [t, i18n.language, today]);
  const rows = useMemo(() => {
    try {
      const built = buildItems(events, range.start, range.end, {
        ownUserId,
        memberNames,
        ignoredUsers,
        pinned: new Set(details?.pinnedEventIds ?? []),
        permissions: { canPin: !!details?.permissions?.pin, canSend, canRedactOthers: !!details?.permissions?.redactOthers },
        deleting,
        edits,
        firstSeen: firstSeen.current,
        dateLabel,
        now,
        inThread: focus.kind === 'thread',
        firstUnread: view.divider?.firstUnread ?? null,
      });
      return reuseRows(previousRows.current, built);
    } catch (error) {
      console.error('[useTimeline] buildItems failed, keeping last render', error);
      return previousRows.current;
    }
  }, [events, range.start, range.end, ownUserId, memberNames, ignoredUsers, details, canSend, deleting, edits, dateLabel, now, focus.kind, view.divider?.firstUnread]);
  previousRows.current = rows;
  useRoomOpenMarks(roomId, rows.length);

  // Receipts are worked out for the drawn rows only: a receipt counts for the latest countable
  // entry at or before the one it points at, so none inside the window lands outside it.
  const receiptsRef = useRef(new Map<string, ReceiptUser[]>());
  const receipts = useMemo(() => {
    receiptsRef.current = attributeReceipts(events.slice(range.start, range.end), ownUserId, memberInfo, receiptsRef.current);
    return receiptsRef.current;
  }, [events, range.start, range.end, ownUserId, memberInfo]);

  const loadedReplies = useRef(new Set<string>());
  const findEntry = useMemo(() => entryLookup(events), [events]);
  const scroll = useTimelineScroll({
    rows,
    range,
    eventsLength: events.length,
    atBottom,
    live: view.liveTimelineLinked,
    onBack: (keepEnd) => {
      if (range.start > 0) {
        view.setRange(stepBack(range, keepEnd));
        return true;
      }
      if (view.canPaginateBack) void view.paginateBack();
      return false;
    },
    onForward: (keepStart) => {
      if (range.end < events.length) {
        view.setRange(stepForward(range, events.length, keepStart));
        return true;
      }
      if (!view.liveTimelineLinked) void view.paginateForward();
      return false;
    },
    onAtBottom: view.markRead,
    indexOf: (key) => events.findIndex((entry) => entryKey(entry) === key),
    paginating: view.isPaginating,
  });

  // The first time the divider is known, the last read message goes to the top of the view
  // when it is loaded; otherwise the view stays at the bottom.
  const placedDivider = useRef(false);
  useEffect(() => {
    if (placedDivider.current || !view.divider || rows.length === 0) return;
    placedDivider.current = true;
    if (view.divider.readUpTo && view.divider.firstUnread) scroll.alignTop(view.divider.readUpTo);
  }, [view.divider, rows.length, scroll]);

  const jumpRef = useRef(view.jumpTo);
  jumpRef.current = view.jumpTo;
  const jumpTo = useCallback(async (eventId: string) => void (await jumpRef.current(eventId)), []);
  // A jump ends with the row centred and flashing.
  useEffect(() => {
    if (!view.arrived) return;
    scroll.centre(view.arrived.eventId);
    setFlashKey(view.arrived.eventId);
    const timer = setTimeout(() => setFlashKey(null), FLASH_MS);
    return () => clearTimeout(timer);
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [view.arrived]);

  // Jumps asked for from elsewhere: the focus prop, a link's navigation state, search results.
  const linkedEvent = (location.state as { eventId?: string } | null)?.eventId;
  const wanted = focus.kind === 'event' ? focus.eventId : (linkedEvent ?? (jumpRequest?.roomId === roomId ? jumpRequest.eventId : null));
  const handledJump = useRef<string | null>(null);
  useEffect(() => {
    if (!wanted || handledJump.current === `${roomId}|${wanted}` || view.entries.length === 0) return;
    handledJump.current = `${roomId}|${wanted}`;
    if (jumpRequest?.roomId === roomId) setJumpRequest(null);
    void jumpTo(wanted);
  }, [wanted, roomId, view.entries.length, jumpTo, jumpRequest, setJumpRequest]);

  const actionsApi = useMessageActions({
    client,
    roomId,
    timeline: view.timeline,
    actions,
    currentEntry: (key) => findEntry(key),
    askReport: () => new Promise((resolve) => setReportAnswer(() => resolve)),
  });

  // A room other than a direct chat counts as known only once its settings (its join rule) are.
  const knownRoom = summary && (summary.isDirect || settings) ? summary : null;
  const coverRule = visibilityCovers(preferences.mediaVisibility, knownRoom ? { isDirect: knownRoom.isDirect, isSpace: knownRoom.isSpace, isPublic: settings?.joinRule === 'public' } : null);
  const mainTimeline = useResolved(view.mainTimeline);
  const typing = useTyping(focus.kind === 'thread' ? null : mainTimeline).filter((user) => user.userId !== ownUserId);

  /** A media row's cover: a spoiler until revealed, or the media rule and hidden media. */
  // One cover object per label and reason, so a row whose cover did not change is not drawn
  // again when another message arrives.
  const covers = useMemo(() => new Map<string, Cover>(), [roomId]);
  const coverFor = (label: string, reason: string | null | undefined): Cover => {
    const key = `${label}\u0000${reason ?? ''}`;
    let cover = covers.get(key);
    if (!cover) {
      cover = { label, reason: reason ?? null };
      covers.set(key, cover);
    }
    return cover;
  };
  const coverOf = (row: TimelineRow): Cover | null => {
    const first = row.event.content;
    if (revealed.has(row.eventId)) return null;
    if ('media' in first && first.media.spoiler) return coverFor(t('timeline.spoiler'), first.media.spoilerReason);
    const media = row.galleryEvents ?? [row.event];
    if (coverRule || media.every((entry) => hidden[entryKey(entry)])) return coverFor(t('timeline.showMedia'), null);
    return null;
  };

  // The rows' context stays the same object while the room is open, so rows that did not
  // change are not drawn again; its calls read the newest state.
  const current = useRef({ findEntry, hidden, timeline: view.timeline, actions });
  current.current = { findEntry, hidden, timeline: view.timeline, actions };
  const encrypted = !!(summary?.isEncrypted ?? details?.isEncrypted);
  const context = useMemo<RowContext>(
    () => ({
      roomId,
      ownUserId,
      encrypted,
      colourNames: preferences.colorUsernames,
      actions: actionsApi,
      developerMode: developerMode === true,
      layout,
      findEntry: (eventId) => current.current.findEntry(eventId),
      loadReply: (eventId) => {
        if (loadedReplies.current.has(eventId)) return;
        loadedReplies.current.add(eventId);
        void current.current.timeline().then((timeline) => timeline?.loadReplyDetails(eventId)).catch(() => {});
      },
      jumpTo: (eventId) => void jumpTo(eventId),
      reveal: (row) => {
        setRevealed((set) => new Set(set).add(row.eventId));
        setHidden(withoutHidden(current.current.hidden, (row.galleryEvents ?? [row.event]).map(entryKey)));
      },
      hide: (row) => {
        setRevealed((set) => {
          const next = new Set(set);
          next.delete(row.eventId);
          return next;
        });
        setHidden(withHidden(current.current.hidden, (row.galleryEvents ?? [row.event]).map(entryKey)));
      },
      openProfile: actions.onOpenProfile ? (userId, anchor) => current.current.actions.onOpenProfile?.(userId, anchor ?? null) : undefined,
      mention: actions.onMention ? (row) => current.current.actions.onMention?.(row.senderId, row.senderName) : undefined,
      viewSource: (row) => row.event.eventId && setSourceRequest({ roomId, eventId: row.event.eventId }),
    }),
    [ownUserId, encrypted, preferences.colorUsernames, actionsApi, jumpTo, setHidden, actions.onOpenProfile, actions.onMention, developerMode, roomId, layout],
  );

  const { matches: searchResults, activeMatch } = useRoomSearch({
    roomId,
    query: searching,
    events,
    publish: searchQuery !== undefined,
    keyOf: entryKey,
    jumpTo: (eventId) => void jumpTo(eventId),
  });
  const activeResult = useRef<HTMLButtonElement>(null);
  useEffect(() => activeResult.current?.scrollIntoView({ block: 'nearest' }), [activeMatch, searchResults]);
  const divider = view.divider;
  const firstUnreadRow = divider?.firstUnread ? rows.find((row) => (row.galleryEvents ?? row.callSession?.events ?? [row.event]).some((e) => entryKey(e) === divider.firstUnread)) : undefined;
  const viewRef = useRef(view);
  viewRef.current = view;
  const dismissDivider = useCallback(() => {
    viewRef.current.clearUnreadDivider();
    viewRef.current.markRead();
  }, []);
  const atHistoryStart = !view.canPaginateBack && range.start === 0;
  const showBottomButton = !scroll.atBottomState && !searching;

  return (
    <EmoticonsContext.Provider value={emoticons}>
      <div className={`hv-timeline hv-layout-${layout}`} data-room-id={roomId} {...drop.handlers}>
        {drop.over && <DropZoneOverlay />}
        <div
          className="hv-timeline-scroller"
          ref={scroll.scrollerRef}
          tabIndex={-1}
          onScroll={scroll.onScroll}
          onFocus={scroll.onFocus}
          onBlur={scroll.onBlur}
        >
          <div className="hv-timeline-list" ref={scroll.listRef}>
            {searchResults ? (
              <>
                <p className="hv-search-banner" role="status">
                  {searchResults.length > 0
                    ? `${t('room.header.searchBanner', { count: searchResults.length })} "${searching}"`
                    : `${t('room.header.searchEmpty')} "${searching}"`}
                </p>
                {searchResults.map((entry, index) => (
                  <button
                    key={entryKey(entry)}
                    ref={index === activeMatch ? activeResult : undefined}
                    type="button"
                    className={index === activeMatch ? 'hv-search-result hv-search-result-active' : 'hv-search-result'}
                    data-event-id={entryKey(entry)}
                    onClick={() => void jumpTo(entryKey(entry))}
                  >
                    <span className="hv-search-result-sender">{entry.senderName || entry.sender}</span>
                    <span className="hv-search-result-body">{'body' in entry.content ? entry.content.body : ''}</span>
                  </button>
                ))}
              </>
            ) : (
              <>
                {atHistoryStart && rows.length > 0 && focus.kind !== 'thread' && (
                  <p className="hv-history-start">
                    {summary?.isDirect ? t('timeline.startOfDm', { name: summary.dmUserName || summary.name || '' }) : t('timeline.startOfConversation')}
                  </p>
                )}
                {!atHistoryStart && (
                  <div data-paginator-anchor="b" ref={scroll.backRef}>
                    <Skeletons />
                  </div>
                )}
                {rows.map((row) => (
                  <TimelineRowView
                    key={row.eventId}
                    row={row}
                    receipts={receipts.get(row.eventId)}
                    context={context}
                    flash={flashKey === row.eventId}
                    isNew={scroll.isNew(row.eventId)}
                    showDivider={row === firstUnreadRow}
                    onDismissDivider={dismissDivider}
                    cover={coverOf(row)}
                  />
                ))}
                {!view.rangeAtEnd || !view.liveTimelineLinked ? (
                  <div data-paginator-anchor="f" ref={scroll.forwardRef}>
                    <Skeletons />
                  </div>
                ) : (
                  <div data-paginator-anchor="f" ref={scroll.forwardRef} className="hv-end-anchor" />
                )}
              </>
            )}
          </div>
        </div>
        {summary?.isTombstoned && <UpgradedBanner client={client} roomId={roomId} />}
        {focus.kind !== 'thread' &&
          (offline ? (
            <p className="hv-typing-line hv-offline-line" role="status">
              {t('timeline.offlineReconnecting')}
            </p>
          ) : (
            <TypingLine users={preferences.typingIndicators ? typing : []} colourNames={preferences.colorUsernames} />
          ))}
        {showBottomButton && (
          <IconButton
            className="hv-scroll-bottom"
            label={t('timeline.jumpToBottom')}
            bordered
            onClick={() => {
              if (!view.liveTimelineLinked) view.returnToLive();
              else view.setRange({ start: Math.max(0, events.length - 80), end: events.length, epoch: range.epoch + 1 });
              scroll.toBottom();
            }}
          >
            <IconArrowDown size={18} aria-hidden="true" />
          </IconButton>
        )}
        <EventSourceDialog request={sourceRequest} onClose={() => setSourceRequest(null)} />
        <ReportMessageModal
          open={!!reportAnswer}
          onAnswer={(reason) => {
            reportAnswer?.(reason);
            setReportAnswer(null);
          }}
        />
      </div>
    </EmoticonsContext.Provider>
  );
}

const NAMES_SLOT = '\u0001';

/** Who is typing, names coloured; the line keeps its height when nobody types, so the
 * conversation does not jump each time someone starts or stops. */
function TypingLine({ users, colourNames }: { users: readonly TypingUser[]; colourNames: boolean }) {
  const { t } = useTranslation();
  if (users.length === 0) return <p className="hv-typing-line" role="status" />;
  const names = users.map((user, index) => (
    <Fragment key={user.userId}>
      {index > 0 && ', '}
      <strong style={colourNames ? { color: usernameColour(user.userId) } : undefined}>{user.displayName || user.userId}</strong>
    </Fragment>
  ));
  // The names go where the text has its placeholder, each in its own colour.
  const [before, after = ''] = t('room.header.typing', { count: users.length, names: NAMES_SLOT }).split(NAMES_SLOT);
  return (
    <p className="hv-typing-line" role="status">
      {before}
      {names}
      {after}
    </p>
  );
}

function useResolved(promise: Promise<RoomTimeline> | null): RoomTimeline | null {
  const [value, setValue] = useState<{ promise: Promise<RoomTimeline>; timeline: RoomTimeline } | null>(null);
  useEffect(() => {
    if (!promise) return;
    let current = true;
    promise.then((timeline) => current && setValue({ promise, timeline })).catch(() => {});
    return () => {
      current = false;
    };
  }, [promise]);
  return value && value.promise === promise ? value.timeline : null;
}

