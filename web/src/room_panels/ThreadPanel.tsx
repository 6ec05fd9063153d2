/** One thread: its root above the replies, the replies as the conversation view draws them,
 * and a composer bound to the thread. */
import { useEffect, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';

import { Composer, type ComposerHandle } from '../composer/Composer';
import { timelineFor } from '../composer/timeline_access';
import { useTimelineEntries, type EventEntry } from '../composer/timeline_entries';
import { useMember } from '../hooks/core_queries';
import { useClient, useOwnUserId } from '../hooks/use_client';
import { Avatar } from '../kit/Avatar';
import { avatarColour } from '../kit/avatar_colour';
import { clockTime } from '../kit/format';
import { renderContentHtml } from '../message_body/body_source';
import { RichText } from '../message_body/RichText';
import type { RoomTimeline } from '../rpc';
import { usePreferences } from '../settings/preferences';
import { Timeline } from '../timeline/Timeline';
import { useThreadLastSeen } from './last_seen';

const PAGE = 30;
const EXTRA_PAGES = 10;

/** Opens the thread's timeline and loads its older history until the start or ten pages. */
function useThreadTimeline(roomId: string, rootId: string) {
  const client = useClient();
  const [state, setState] = useState<{ rootId: string; timeline: RoomTimeline | null; loading: boolean }>({
    rootId,
    timeline: null,
    loading: true,
  });
  useEffect(() => {
    let live = true;
    setState({ rootId, timeline: null, loading: true });
    void (async () => {
      try {
        const timeline = await timelineFor(client, roomId, rootId);
        if (live) setState({ rootId, timeline, loading: true });
        for (let page = 0; page <= EXTRA_PAGES && live; page += 1) {
          if (await timeline.paginateBack<boolean>(PAGE)) break;
        }
        if (live) setState({ rootId, timeline, loading: false });
      } catch {
        // A thread that cannot load keeps what it showed.
        if (live) setState((current) => ({ ...current, loading: false }));
      }
    })();
    return () => {
      live = false;
    };
  }, [client, roomId, rootId]);
  return state.rootId === rootId ? state : { rootId, timeline: null, loading: true };
}

interface SourceContent {
  body?: unknown;
  format?: unknown;
  formatted_body?: unknown;
}

interface EventSource {
  original: { sender?: string; origin_server_ts?: number; type?: string; content?: SourceContent };
  decrypted: { sender?: string; content?: SourceContent } | null;
}

/** A root that is not in the loaded history, as the server gives it. */
export function rootFromSource(rootId: string, source: EventSource): EventEntry {
  const event = source.decrypted ?? source.original;
  const undecryptable = source.original.type === 'm.room.encrypted' && !source.decrypted;
  const body = typeof event.content?.body === 'string' ? event.content.body : '';
  const formatted = event.content?.format === 'org.matrix.custom.html' && typeof event.content.formatted_body === 'string';
  const html = formatted ? (event.content?.formatted_body as string) : null;
  return {
    kind: 'event',
    id: rootId,
    itemKey: rootId,
    eventId: rootId,
    sender: event.sender ?? source.original.sender ?? '',
    timestamp: source.original.origin_server_ts ?? 0,
    isOwn: false,
    isEditable: false,
    content: undecryptable ? { type: 'unableToDecrypt' } : { type: 'text', body, html },
  };
}

/** The root once loading has finished without it: fetched from the server once. */
function useFetchedRoot(roomId: string, rootId: string, wanted: boolean): EventEntry | null {
  const client = useClient();
  const [fetched, setFetched] = useState<EventEntry | null>(null);
  useEffect(() => {
    if (!wanted) return;
    let live = true;
    client.eventSource<EventSource>(roomId, rootId).then(
      (source) => live && setFetched(rootFromSource(rootId, source)),
      // Without the root the replies still show.
      () => undefined,
    );
    return () => {
      live = false;
    };
  }, [client, roomId, rootId, wanted]);
  return fetched;
}

/** The root's body drawn as the timeline draws a message: its HTML when it carries markup. */
function RootBody({ root }: { root: EventEntry }) {
  const { t } = useTranslation();
  const ownUserId = useOwnUserId();
  const content = root.content;
  if (content.type === 'unableToDecrypt') return <p className="hv-thread-root-body">{t('timeline.couldNotDecrypt')}</p>;
  const html = renderContentHtml(content.body ?? '', content.html);
  return <RichText html={html} ownUserId={ownUserId} className="hv-thread-root-body" />;
}

function RootMessage({ roomId, root }: { roomId: string; root: EventEntry }) {
  const member = useMember(roomId, root.sender);
  const name = member?.displayName || root.senderName || root.sender;
  return (
    <div className="hv-thread-root" data-testid="thread-root">
      <span className="hv-thread-row-avatar">
        <Avatar name={name} mxcUrl={member?.avatarUrl ?? root.senderAvatar} size="fill" />
      </span>
      <div className="hv-thread-root-text">
        <div className="hv-thread-row-head">
          <span className="hv-thread-row-sender" style={{ color: avatarColour(root.sender) }}>
            {name}
          </span>
          <span className="hv-thread-row-age">{clockTime(root.timestamp)}</span>
        </div>
        <RootBody root={root} />
      </div>
    </div>
  );
}

export function ThreadPanel({ roomId, rootId }: { roomId: string; rootId: string }) {
  const { t } = useTranslation();
  const [preferences] = usePreferences();
  const { timeline, loading } = useThreadTimeline(roomId, rootId);
  const entries = useTimelineEntries(timeline);
  const [, markSeen] = useThreadLastSeen();
  const [replyTo, setReplyTo] = useState<string | null>(null);
  const composer = useRef<ComposerHandle>(null);
  const loadedRoot = entries.find((entry) => entry.eventId === rootId);
  const fetchedRoot = useFetchedRoot(roomId, rootId, !loading && !loadedRoot);
  const root = loadedRoot ?? fetchedRoot;
  const replies = entries.filter((entry) => entry.eventId !== rootId);
  const last = replies[replies.length - 1];

  useEffect(() => {
    if (!last || !timeline) return;
    markSeen([[rootId, last.timestamp]]);
    timeline.markAsRead(!preferences.sendReadReceipts).catch(() => undefined);
    // Only a new last reply marks the thread again.
  }, [last?.id, timeline]); // eslint-disable-line react-hooks/exhaustive-deps

  return (
    <div className="hv-thread-panel" data-testid="thread-panel">
      {root && <RootMessage roomId={roomId} root={root} />}
      <div className="hv-thread-count">
        {loading
          ? t('common.loading')
          : replies.length === 0
            ? t('timeline.threadEmpty')
            : t('timeline.threadPanelCount', { count: replies.length })}
      </div>
      <div className="hv-thread-replies">
        <Timeline
          roomId={roomId}
          focus={{ kind: 'thread', rootId }}
          actions={{
            onReply: setReplyTo,
            onEdit: (eventId) => composer.current?.startEdit(eventId),
            onOpenThread: () => undefined,
          }}
        />
      </div>
      <Composer
        roomId={roomId}
        threadId={rootId}
        replyToEventId={replyTo}
        onClearReply={() => setReplyTo(null)}
        handle={composer}
      />
    </div>
  );
}
