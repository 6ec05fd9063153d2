/** One room row: avatar or type icon, the name, the badges, and the menu button. */
import { memo, useEffect, useRef, useState, type KeyboardEvent, type MouseEvent } from 'react';
import { useTranslation } from 'react-i18next';

import { Avatar } from '../kit/Avatar';
import { classNames } from '../kit/class_names';
import { IconBellOff, IconDots, IconHash, IconPhone, IconVolume } from '../kit/icons';
import { IconButton } from '../kit/IconButton';
import { anchorAt, anchorOf, type AnchorRect } from '../kit/menu_items';
import type { RoomRow } from './list_rows';
import type { NotificationLevel } from './notification_levels';

/** How long the badge bumps when the unread count grows. */
const BUMP_MS = 150;

/** The badge's text: "99+" above 99. */
export function badgeText(unread: number, mention: boolean): string | null {
  const count = Math.max(unread, mention ? 1 : 0);
  if (count <= 0) return null;
  return count > 99 ? '99+' : String(count);
}

export interface ChatListItemProps {
  row: RoomRow;
  selected: boolean;
  level: NotificationLevel;
  showAvatar: boolean;
  inCall?: boolean;
  /** The row the list's tab stop sits on when no room is selected. */
  focusFirst?: boolean;
  onOpen(row: RoomRow): void;
  onActivate(row: RoomRow): void;
  onMenu(row: RoomRow, anchor: AnchorRect): void;
}

export const ChatListItem = memo(function ChatListItem({
  row,
  selected,
  level,
  showAvatar,
  inCall,
  focusFirst,
  onOpen,
  onActivate,
  onMenu,
}: ChatListItemProps) {
  const { t } = useTranslation();
  const { room } = row;
  const muted = level === 'mute';
  const badge = badgeText(row.unread, row.mention);
  const news = !muted && (row.mention || row.unread > 0);
  const [bump, setBump] = useState(false);
  const previous = useRef(row.unread);
  useEffect(() => {
    if (row.unread > previous.current) {
      setBump(true);
      const timer = setTimeout(() => setBump(false), BUMP_MS);
      previous.current = row.unread;
      return () => clearTimeout(timer);
    }
    previous.current = row.unread;
  }, [row.unread]);

  const TypeIcon = room.isVoice ? IconVolume : IconHash;
  const onKeyDown = (event: KeyboardEvent) => {
    if (event.key === 'Enter' || event.key === ' ') {
      event.preventDefault();
      onOpen(row);
    } else if (event.key === 'ContextMenu' || (event.key === 'F10' && event.shiftKey)) {
      event.preventDefault();
      onMenu(row, anchorOf(event.currentTarget));
    }
  };
  const onContextMenu = (event: MouseEvent) => {
    event.preventDefault();
    onMenu(row, anchorAt(event.clientX, event.clientY));
  };
  const label = [
    row.name,
    row.mention ? t('room.mentioned') : row.unread > 0 ? t('room.unreadCount', { count: row.unread }) : null,
  ]
    .filter(Boolean)
    .join(', ');

  return (
    <div
      role="option"
      aria-selected={selected}
      aria-label={label}
      tabIndex={selected || focusFirst ? 0 : -1}
      className={classNames(
        'hv-room-row',
        selected && 'hv-room-row-selected',
        news && 'hv-room-row-news',
        row.compact && 'hv-room-row-compact',
      )}
      style={row.depth > 0 ? { paddingInlineStart: `calc(var(--hv-space-4) + ${row.depth} * var(--hv-space-5))` } : undefined}
      data-room-id={room.id}
      onClick={() => onOpen(row)}
      onDoubleClick={() => onActivate(row)}
      onKeyDown={onKeyDown}
      onContextMenu={onContextMenu}
    >
      {showAvatar ? (
        <span className="hv-room-row-avatar">
          <Avatar
            userId={room.isDirect ? (room.dmUserId ?? undefined) : undefined}
            name={row.name}
            mxcUrl={room.isDirect ? (room.dmUserAvatar ?? room.avatarUrl) : room.avatarUrl}
            size="fill"
          />
          {room.avatarUrl && !room.isDirect && (
            <span className="hv-room-row-type-badge" aria-hidden="true">
              <TypeIcon size={10} />
            </span>
          )}
        </span>
      ) : (
        <span className={classNames('hv-room-row-icon', inCall && 'hv-room-row-icon-live')} aria-hidden="true">
          <TypeIcon size={18} />
        </span>
      )}
      <span className="hv-room-row-name">{row.name}</span>
      {!room.isVoice && (room.callParticipants?.length ?? 0) > 0 && (
        <span className="hv-room-row-call" title={t('voice.joinCall')}>
          <IconPhone size={14} aria-hidden="true" />
        </span>
      )}
      {muted && (
        <span className="hv-room-row-muted" title={t('notifLevel.mute')}>
          <IconBellOff size={14} aria-label={t('notifLevel.mute')} />
        </span>
      )}
      {badge && (
        <span
          className={classNames('hv-badge', row.mention && 'hv-badge-mention', muted && !row.mention && 'hv-badge-quiet', bump && 'hv-badge-bump')}
          aria-hidden="true"
        >
          {badge}
        </span>
      )}
      <IconButton
        label={t('room.roomOptions')}
        size="xs"
        tooltip={false}
        className="hv-room-row-menu"
        tabIndex={-1}
        onClick={(event) => {
          event.stopPropagation();
          onMenu(row, anchorOf(event.currentTarget));
        }}
      >
        <IconDots size={16} aria-hidden="true" />
      </IconButton>
    </div>
  );
});
