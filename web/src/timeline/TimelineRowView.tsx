/** One row of the conversation: a message with its sender, time, body, reply quote,
 * reactions, thread badge, read receipts and send state; a membership line; or a call pill. */
import { memo, useEffect, useState, type MouseEvent } from 'react';
import type { TFunction } from 'i18next';
import { useTranslation } from 'react-i18next';

import { Avatar } from '../kit/Avatar';
import { usernameColour } from '../kit/avatar_colour';
import { classNames } from '../kit/class_names';
import { clockTime, formatDuration } from '../kit/format';
import { IconButton } from '../kit/IconButton';
import { IconArrowBackUp, IconDots, IconEyeOff, IconMessageCircle, IconMoodSmile, IconPencil, IconPin, IconPhone } from './icons';
import { anchorOf, type MenuItem } from '../kit/menu_items';
import { useContextMenu } from '../kit/ContextMenu';
import { Popover } from '../kit/Popover';
import { FloatingEmojiPicker } from '../emoji/lazy_pickers';
import { PackImageView } from '../emoji/PackImageView';
import type { Cover } from '../message_body/MediaBody';
import { MembershipLine, MessageBody } from '../message_body/MessageBody';
import { ReplyQuote } from '../message_body/ReplyQuote';
import type { TimelineRow } from './build_items';
import { hasMedia, type EntryContent, type EventEntry } from './entry_types';
import type { ReceiptUser } from './read_state';
import type { MessageLayout } from '../settings/synced_settings';
import type { MessageActions } from './use_message_actions';

const MAX_RECEIPT_AVATARS = 4;

export interface RowContext {
  roomId: string;
  ownUserId: string;
  encrypted: boolean;
  /** Names drawn in each user's colour. */
  colourNames: boolean;
  actions: MessageActions;
  developerMode: boolean;
  /** The message layout chosen in the appearance settings. */
  layout: MessageLayout;
  /** The loaded entry of an event id, for reply quotes. */
  findEntry(eventId: string): EventEntry | undefined;
  loadReply(eventId: string): void;
  jumpTo(eventId: string): void;
  reveal(row: TimelineRow): void;
  hide(row: TimelineRow): void;
  openProfile?(userId: string, anchor?: HTMLElement): void;
  mention?(row: TimelineRow): void;
  viewSource(row: TimelineRow): void;
}

function Receipts({ users }: { users: ReceiptUser[] }) {
  const { t } = useTranslation();
  const [anchor, setAnchor] = useState<HTMLElement | null>(null);
  const shown = users.length > MAX_RECEIPT_AVATARS ? users.slice(0, MAX_RECEIPT_AVATARS - 1) : users;
  return (
    <span className="hv-receipts">
      {[...shown].reverse().map((user) => (
        <Avatar key={user.userId} userId={user.userId} name={user.displayName} mxcUrl={user.avatarUrl} size="xs" />
      ))}
      {users.length > shown.length && (
        <button type="button" className="hv-receipts-more" aria-label={t('timeline.readReceipts', { count: users.length })} onClick={(event) => setAnchor(event.currentTarget)}>
          +{users.length - shown.length}
        </button>
      )}
      {users.length <= shown.length && (
        <button type="button" className="hv-receipts-open" aria-label={t('timeline.readReceipts', { count: users.length })} onClick={(event) => setAnchor(event.currentTarget)} />
      )}
      <Popover anchor={anchor} open={!!anchor} onClose={() => setAnchor(null)} placement="top-end" className="hv-receipts-popover">
        <p className="hv-receipts-title">{t('timeline.readBy', { count: users.length })}</p>
        <ul>
          {users.map((user) => (
            <li key={user.userId}>
              <Avatar userId={user.userId} name={user.displayName} mxcUrl={user.avatarUrl} size="xs" />
              <span>{user.displayName}</span>
              {user.ts > 0 && <span className="hv-receipts-time">{`${new Date(user.ts).toLocaleDateString()} · ${clockTime(user.ts)}`}</span>}
            </li>
          ))}
        </ul>
      </Popover>
    </span>
  );
}

function Reactions({ row, context }: { row: TimelineRow; context: RowContext }) {
  const { t } = useTranslation();
  const events = row.galleryEvents ?? [row.event];
  const byKey = new Map<string, { count: number; mine: boolean }>();
  for (const event of events) {
    for (const reaction of event.reactions) {
      const seen = byKey.get(reaction.key) ?? { count: 0, mine: false };
      byKey.set(reaction.key, { count: seen.count + reaction.count, mine: seen.mine || reaction.mine });
    }
  }
  if (byKey.size === 0) return null;
  const toggle = (key: string) => {
    const carrying = events.filter((event) => event.reactions.some((r) => r.key === key && r.mine));
    for (const event of carrying.length > 0 ? carrying : [events[0]]) void context.actions.react(event, key, 'chip');
  };
  return (
    <div className="hv-reactions">
      {[...byKey].map(([key, { count, mine }]) => (
        <button
          key={key}
          type="button"
          className={classNames('hv-reaction', mine && 'hv-reaction-mine')}
          aria-pressed={mine}
          aria-label={t('timeline.reactedWith', { key, count })}
          onClick={() => toggle(key)}
        >
          <span className="hv-reaction-key">{key.startsWith('mxc://') ? <PackImageView url={key} alt={key} /> : key}</span>
          <span className="hv-reaction-count">{count}</span>
        </button>
      ))}
    </div>
  );
}

function ThreadBadge({ row, context }: { row: TimelineRow; context: RowContext }) {
  const { t } = useTranslation();
  const thread = row.event.thread;
  if (!thread || thread.replies === 0 || row.isRedacted || row.isUndecryptable) return null;
  const summary = thread.latestRedacted
    ? t('timeline.messageDeleted')
    : thread.latestUndecryptable
      ? t('timeline.couldNotDecrypt')
      : (thread.latestSummary || t('common.newMessage')).split('\n')[0];
  return (
    <button type="button" className="hv-thread-badge" title={t('timeline.threadReplies', { count: thread.replies })} onClick={() => context.actions.openThread(row)}>
      <IconMessageCircle size={14} aria-hidden="true" />
      <span className="hv-thread-count">{t('timeline.threadReplies', { count: thread.replies })}</span>
      {thread.latestSender && <span className="hv-thread-latest-name">{thread.latestSenderName || thread.latestSender}</span>}
      <span className="hv-thread-latest">{summary}</span>
    </button>
  );
}

function canEditContent(content: EntryContent): boolean {
  return ['text', 'notice', 'emote', 'poll'].includes(content.type);
}

/** The menu of a message, in three groups. */
export function menuItems(row: TimelineRow, context: RowContext, t: TFunction, onReact: () => void): MenuItem[] {
  const { actions } = context;
  const textKind = ['text', 'notice', 'emote'].includes(row.event.content.type);
  const media = hasMedia(row.event.content) || !!row.galleryEvents;
  const items: MenuItem[] = [
    { label: t('timeline.reply'), onClick: () => actions.reply(row) },
    { label: t('timeline.replyInThread'), onClick: () => actions.openThread(row) },
    { label: t('timeline.react'), keepOpen: true, onClick: onReact },
  ];
  if (row.canPin) items.push({ label: t(row.isPinned ? 'timeline.unpin' : 'timeline.pin'), onClick: () => void actions.togglePin(row) });
  if (row.canEdit && canEditContent(row.event.content)) items.push({ label: t('common.edit'), onClick: () => actions.edit(row) });
  if (media) items.push({ label: t('timeline.hideMedia'), onClick: () => context.hide(row) });
  const content = row.event.content;
  if (content.type === 'poll' && row.isOwn && !content.poll.ended && row.event.eventId) {
    items.push({ label: t('timeline.poll.end'), onClick: () => void actions.endPoll(row) });
  }
  items.push({ divider: true });
  if (textKind) items.push({ label: t('timeline.copyText'), onClick: () => actions.copyText(row) });
  if (row.event.eventId) items.push({ label: t('common.copyLink'), onClick: () => actions.copyLink(row) });
  if (row.event.content.type !== 'poll') items.push({ label: t('timeline.forward'), onClick: () => void actions.forward(row) });
  // Reporting goes to the server's administrators about someone else's message.
  if (!row.isOwn) items.push({ label: t('timeline.report'), onClick: () => void actions.report(row) });
  if (context.developerMode && row.event.eventId) items.push({ label: t('timeline.viewSource'), onClick: () => context.viewSource(row) });
  if (row.canRedact) {
    items.push({ divider: true });
    items.push({ label: t('common.delete'), danger: true, onClick: () => void actions.remove(row) });
  }
  return items;
}

/** Re-renders every second while `live`, for a running duration. */
function useTick(live: boolean): void {
  const [, setTick] = useState(0);
  useEffect(() => {
    if (!live) return;
    const timer = setInterval(() => setTick((tick) => tick + 1), 1_000);
    return () => clearInterval(timer);
  }, [live]);
}

const CALL_PILL_AVATARS = 3;

function CallPill({ row }: { row: TimelineRow }) {
  const { t } = useTranslation();
  const [anchor, setAnchor] = useState<HTMLElement | null>(null);
  const call = row.callSession!;
  const live = call.endTs === null;
  useTick(live);
  const shown = call.participants.slice(0, CALL_PILL_AVATARS);
  const more = call.participants.length - shown.length;
  const seconds = ((call.endTs ?? Date.now()) - call.startTs) / 1000;
  return (
    <div className={classNames('hv-call-pill', live && 'hv-call-pill-live')}>
      <IconPhone size={16} aria-hidden="true" />
      <span>{t(live ? 'timeline.callOngoing' : 'timeline.callEnded')}</span>
      <span className="hv-call-pill-people">
        {shown.map((person) => (
          <Avatar key={person.userId} userId={person.userId} name={person.name} mxcUrl={person.mxcAvatar} size="xs" />
        ))}
        {more > 0 && (
          <button
            type="button"
            className="hv-call-pill-more"
            aria-label={t('timeline.showParticipants', { count: call.participants.length })}
            aria-expanded={!!anchor}
            onClick={(event) => setAnchor(anchor ? null : event.currentTarget)}
          >
            +{more}
          </button>
        )}
      </span>
      {!call.isPartial && <span className="hv-call-pill-duration">{formatDuration(seconds)}</span>}
      <Popover anchor={anchor} open={!!anchor} onClose={() => setAnchor(null)} placement="top-start" className="hv-receipts-popover hv-call-participants">
        <p className="hv-receipts-title">{t('timeline.callParticipants')}</p>
        <ul>
          {call.participants.map((person) => (
            <li key={person.userId}>
              <Avatar userId={person.userId} name={person.name} mxcUrl={person.mxcAvatar} size="xs" />
              <span>{person.name}</span>
            </li>
          ))}
        </ul>
      </Popover>
    </div>
  );
}

export interface TimelineRowViewProps {
  row: TimelineRow;
  receipts: ReceiptUser[] | undefined;
  context: RowContext;
  flash: boolean;
  isNew: boolean;
  showDivider: boolean;
  onDismissDivider(): void;
  searchQuery?: string;
  cover: Cover | null;
}

export const TimelineRowView = memo(function TimelineRowView({ row, receipts, context, flash, isNew, showDivider, onDismissDivider, searchQuery, cover }: TimelineRowViewProps) {
  const { t } = useTranslation();
  const menu = useContextMenu();
  const [pickerAnchor, setPickerAnchor] = useState<HTMLElement | null>(null);
  const entry = row.event;
  const blocked = row.isRedacted || row.isDecrypting || row.isUndecryptable;
  const openMenu = (event: MouseEvent) => {
    if (blocked) return;
    event.preventDefault();
    const target = event.currentTarget as HTMLElement;
    menu.open(menuItems(row, context, t, () => setPickerAnchor(target)), { x: event.clientX, y: event.clientY, width: 0, height: 0 });
  };

  const header = (
    <>
      {row.showDateSep && (
        <div className="hv-date-separator" role="separator">
          <span>{row.dateSepLabel}</span>
        </div>
      )}
      {showDivider && (
        <div className="hv-unread-divider" role="separator">
          <span>{t('timeline.unreadMessages')}</span>
          <button type="button" className="hv-unread-dismiss" aria-label={t('common.dismiss')} onClick={onDismissDivider}>
            ×
          </button>
        </div>
      )}
    </>
  );

  if (row.callSession) {
    return (
      <div className="hv-row hv-row-system" data-event-id={row.eventId}>
        {header}
        <CallPill row={row} />
      </div>
    );
  }
  if (entry.content.type === 'membership') {
    return (
      <div className="hv-row hv-row-system" data-event-id={row.eventId}>
        {header}
        <div className="hv-membership-line">
          <Avatar userId={row.senderId} name={row.senderName} mxcUrl={row.senderAvatar} size="xs" />
          <MembershipLine entry={entry} name={entry.content.displayName || row.senderName} onName={context.openProfile} />
          <span className="hv-row-time">{clockTime(entry.timestamp)}</span>
        </div>
      </div>
    );
  }

  const replied = entry.inReplyTo;
  const local = replied ? context.findEntry(replied.eventId) : undefined;
  if (replied && !local && replied.state === 'unavailable') context.loadReply(replied.eventId);
  const quote = replied && (local || replied.state === 'ready') && (
    <ReplyQuote
      senderName={local ? local.senderName || local.sender : replied.state === 'ready' ? replied.senderName || replied.sender : ''}
      content={local ? local.content : replied.state === 'ready' ? replied.content : null}
      ownUserId={context.ownUserId}
      onJump={() => context.jumpTo(replied.eventId)}
    />
  );
  const showActions = !blocked && !row.isFailed;
  // A message that mentions the reader (by name, or the whole room) stands out from the rest.
  const mentionsReader = !row.isOwn && !row.isRedacted && !!entry.mentions && (entry.mentions.room || entry.mentions.userIds.includes(context.ownUserId));
  // Compact rows are one line each, time and name first, without the avatar column.
  const compact = context.layout === 'compact';
  const media = hasMedia(entry.content) || !!row.galleryEvents;

  return (
    <div
      className={classNames(
        'hv-row',
        row.isGrouped && 'hv-row-grouped',
        row.isOwn && 'hv-row-own',
        row.isSending && 'hv-row-sending',
        row.isFailed && 'hv-row-failed',
        flash && 'hv-row-flash',
        isNew && !row.isOwn && 'hv-row-new',
        mentionsReader && 'hv-row-mention',
      )}
      data-event-id={row.eventId}
      tabIndex={0}
      onContextMenu={openMenu}
      onKeyDown={(event) => {
        if (event.key === 'ContextMenu' || (event.shiftKey && event.key === 'F10')) {
          event.preventDefault();
          const rect = (event.currentTarget as HTMLElement).getBoundingClientRect();
          if (!blocked) menu.open(menuItems(row, context, t, () => setPickerAnchor(event.currentTarget as HTMLElement)), { x: rect.left + 48, y: rect.top, width: 0, height: 0 });
        }
      }}
    >
      {header}
      <div className="hv-message">
        {!compact && (
          <div className="hv-message-gutter">
            {row.isGrouped ? (
              <span className="hv-row-time hv-row-time-hover">{clockTime(entry.timestamp)}</span>
            ) : (
              <Avatar
                userId={row.senderId}
                name={row.senderName}
                mxcUrl={row.senderAvatar}
                size="md"
                onClick={context.openProfile ? () => context.openProfile?.(row.senderId) : undefined}
              />
            )}
          </div>
        )}
        <div className="hv-message-main">
          {(!row.isGrouped || compact) && (
            <div className="hv-message-header">
              {compact && <span className="hv-row-time">{clockTime(entry.timestamp)}</span>}
              {context.mention ? (
                <button type="button" className="hv-sender-name hv-sender-button" style={context.colourNames ? { color: usernameColour(row.senderId) } : undefined} onClick={() => context.mention?.(row)}>
                  {row.senderName}
                </button>
              ) : (
                <span className="hv-sender-name" style={context.colourNames ? { color: usernameColour(row.senderId) } : undefined} title={row.senderId}>
                  {row.senderName}
                </span>
              )}
              {!compact && <span className="hv-row-time">{clockTime(entry.timestamp)}</span>}
            </div>
          )}
          {quote}
          <div className="hv-message-body">
            <MessageBody
              entry={entry}
              ownUserId={context.ownUserId}
              senderName={row.senderName}
              encrypted={context.encrypted}
              isDecrypting={row.isDecrypting}
              isRedacted={row.isRedacted}
              optimisticBody={row.optimisticBody}
              galleryEvents={row.galleryEvents}
              cover={media ? cover : null}
              onReveal={() => context.reveal(row)}
              searchQuery={searchQuery}
              onPill={context.openProfile}
              onVote={entry.eventId ? (answerId) => context.actions.vote(row, answerId) : undefined}
            />
            {row.isEdited && !row.isRedacted && <span className="hv-edited">{t('timeline.edited')}</span>}
          </div>
          {row.isFailed && (
            <div className="hv-send-failed" role="alert">
              <span>{t('timeline.sendFailedGeneric')}</span>
              <button type="button" onClick={() => void context.actions.retry(row)}>
                {t('common.retry')}
              </button>
              <button type="button" onClick={() => void context.actions.cancelSend(row)}>
                {t('common.cancel')}
              </button>
            </div>
          )}
          {!row.isRedacted && <Reactions row={row} context={context} />}
          <ThreadBadge row={row} context={context} />
        </div>
        {receipts && receipts.length > 0 && <Receipts users={receipts} />}
      </div>
      {showActions && (
        <div className={classNames('hv-row-actions', pickerAnchor && 'hv-row-actions-open')} role="toolbar" aria-label={t('timeline.messageActions')}>
          <IconButton label={t('timeline.reply')} size="sm" onClick={() => context.actions.reply(row)}>
            <IconArrowBackUp size={16} aria-hidden="true" />
          </IconButton>
          <IconButton label={t('timeline.replyInThread')} size="sm" onClick={() => context.actions.openThread(row)}>
            <IconMessageCircle size={16} aria-hidden="true" />
          </IconButton>
          <IconButton label={t('timeline.react')} size="sm" onClick={(event) => setPickerAnchor(event.currentTarget)}>
            <IconMoodSmile size={16} aria-hidden="true" />
          </IconButton>
          {row.canPin && (
            <IconButton label={t(row.isPinned ? 'timeline.unpin' : 'timeline.pin')} size="sm" active={row.isPinned} onClick={() => void context.actions.togglePin(row)}>
              <IconPin size={16} aria-hidden="true" />
            </IconButton>
          )}
          {row.canEdit && canEditContent(entry.content) && (
            <IconButton label={t('common.edit')} size="sm" onClick={() => context.actions.edit(row)}>
              <IconPencil size={16} aria-hidden="true" />
            </IconButton>
          )}
          {media && !cover && (
            <IconButton label={t('timeline.hideMedia')} size="sm" onClick={() => context.hide(row)}>
              <IconEyeOff size={16} aria-hidden="true" />
            </IconButton>
          )}
          <IconButton
            label={t('common.more')}
            size="sm"
            onClick={(event) => {
              const button = event.currentTarget;
              menu.open(menuItems(row, context, t, () => setPickerAnchor(button)), anchorOf(button), 'bottom-end');
            }}
          >
            <IconDots size={16} aria-hidden="true" />
          </IconButton>
        </div>
      )}
      {pickerAnchor && (
        <FloatingEmojiPicker
          anchor={pickerAnchor}
          roomId={context.roomId}
          onPick={(text, url) => void context.actions.react(entry, url ?? text, 'picker')}
          onClose={() => setPickerAnchor(null)}
        />
      )}
    </div>
  );
}, sameRowProps);

/** Props equal for drawing: the same objects, and covers that say the same. */
function sameRowProps(before: TimelineRowViewProps, after: TimelineRowViewProps): boolean {
  for (const key of Object.keys(after) as (keyof TimelineRowViewProps)[]) {
    if (key === 'cover') {
      if (before.cover?.label !== after.cover?.label || before.cover?.reason !== after.cover?.reason) return false;
    } else if (before[key] !== after[key]) {
      return false;
    }
  }
  return true;
}
