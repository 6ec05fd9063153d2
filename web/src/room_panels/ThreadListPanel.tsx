/** The room's threads, all or those the user took part in, newest activity first. */
import { useState, type UIEvent } from 'react';
import { useTranslation } from 'react-i18next';

import { useMember } from '../hooks/core_queries';
import { useClient, useOwnUserId } from '../hooks/use_client';
import { Avatar } from '../kit/Avatar';
import { usernameColour } from '../kit/avatar_colour';
import { Button } from '../kit/Button';
import { classNames } from '../kit/class_names';
import { previewText } from '../message_body/body_source';
import { usePreferences } from '../settings/preferences';
import { timelineFor } from '../composer/timeline_access';
import { useThreadLastSeen } from './last_seen';
import { byLatest, isThreadUnread, latestOf, shortAge, unreadBadge, type ThreadInfo } from './thread_state';
import { useThreadList } from './use_threads';

type Filter = 'all' | 'my';

function ThreadRow({
  roomId,
  thread,
  unread,
  onOpen,
  onMarkRead,
}: {
  roomId: string;
  thread: ThreadInfo;
  unread: boolean;
  onOpen(): void;
  onMarkRead(): void;
}) {
  const { t, i18n } = useTranslation();
  const sender = useMember(roomId, thread.sender);
  const name = sender?.displayName || thread.sender;
  return (
    <li className={classNames('hv-thread-row', unread && 'hv-thread-row-unread')}>
      <button type="button" className="hv-thread-row-main" onClick={onOpen} data-testid="thread-row">
        <span className="hv-thread-row-avatar">
          <Avatar userId={thread.sender} name={name} mxcUrl={sender?.avatarUrl} size="fill" />
        </span>
        <span className="hv-thread-row-text">
          <span className="hv-thread-row-head">
            <span className="hv-thread-row-sender" style={{ color: usernameColour(thread.sender) }}>
              {name}
            </span>
            <span className="hv-thread-row-age">
              {shortAge(latestOf(thread), Date.now(), i18n.language, t('time.justNow'))}
            </span>
          </span>
          <span className="hv-thread-row-body">{previewText(thread.body, thread.html)}</span>
          <span className="hv-thread-row-replies">{t('timeline.threadPanelCount', { count: thread.replies })}</span>
        </span>
      </button>
      {unread && (
        <Button size="sm" variant="ghost" onClick={onMarkRead}>
          {t('common.markRead')}
        </Button>
      )}
    </li>
  );
}

export function ThreadListPanel({ roomId, onOpen }: { roomId: string; onOpen(rootId: string): void }) {
  const { t } = useTranslation();
  const client = useClient();
  const ownUserId = useOwnUserId();
  const [preferences] = usePreferences();
  const { threads, loaded, loadMore } = useThreadList(roomId);
  const [lastSeen, markSeen] = useThreadLastSeen();
  const [filter, setFilter] = useState<Filter>('all');
  const sorted = byLatest(threads);
  const unread = (list: readonly ThreadInfo[]) => list.filter((thread) => isThreadUnread(thread, ownUserId, lastSeen));
  const mine = sorted.filter((thread) => thread.participated);
  const shown = filter === 'all' ? sorted : mine;

  const markRead = (list: readonly ThreadInfo[]) => {
    markSeen(list.map((thread) => [thread.rootEventId, latestOf(thread)] as const));
    for (const thread of list) {
      timelineFor(client, roomId, thread.rootEventId)
        .then((timeline) => timeline.markAsRead(!preferences.sendReadReceipts))
        .catch(() => undefined);
    }
  };

  const onScroll = (event: UIEvent<HTMLElement>) => {
    const element = event.currentTarget;
    if (element.scrollHeight - element.scrollTop - element.clientHeight < 48) void loadMore();
  };

  const tab = (value: Filter, label: string, list: readonly ThreadInfo[]) => {
    const count = unread(list).length;
    return (
      <button
        type="button"
        role="tab"
        aria-selected={filter === value}
        className={classNames('hv-panel-tab', filter === value && 'hv-panel-tab-active')}
        onClick={() => setFilter(value)}
      >
        {label}
        {count > 0 && <span className="hv-panel-tab-count">{unreadBadge(count)}</span>}
      </button>
    );
  };

  return (
    <div className="hv-thread-list" data-testid="thread-list">
      <div className="hv-panel-tabs" role="tablist">
        {tab('all', t('timeline.threadsAll'), sorted)}
        {tab('my', t('timeline.threadsMy'), mine)}
        {unread(sorted).length > 0 && (
          <Button size="sm" variant="ghost" className="hv-panel-tabs-end" onClick={() => markRead(unread(sorted))}>
            {t('common.markAllRead')}
          </Button>
        )}
      </div>
      {!loaded ? (
        <p className="hv-panel-empty">{t('common.loading')}</p>
      ) : shown.length === 0 ? (
        <p className="hv-panel-empty">{filter === 'all' ? t('timeline.threadListEmpty') : t('timeline.threadListEmptyMy')}</p>
      ) : (
        <ul className="hv-thread-rows" onScroll={onScroll}>
          {shown.map((thread) => (
            <ThreadRow
              key={thread.rootEventId}
              roomId={roomId}
              thread={thread}
              unread={isThreadUnread(thread, ownUserId, lastSeen)}
              onOpen={() => onOpen(thread.rootEventId)}
              onMarkRead={() => markRead([thread])}
            />
          ))}
        </ul>
      )}
    </div>
  );
}
