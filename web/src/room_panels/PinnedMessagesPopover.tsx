/** The room's pinned messages, newest pin first, with a jump to each and an unpin. */
import { useEffect, useState } from 'react';
import { useTranslation } from 'react-i18next';

import { errorText, useToast } from '../feedback';
import { useMember } from '../hooks/core_queries';
import type { RoomDetails } from '../hooks/live_values';
import { useClient } from '../hooks/use_client';
import { Avatar } from '../kit/Avatar';
import { Button } from '../kit/Button';
import { clockTime, dayLabel } from '../kit/format';
import { Popover } from '../kit/Popover';
import type { RoomTimeline } from '../rpc';
import { useTimelineEntries, type EventEntry } from '../composer/timeline_entries';

function usePinnedTimeline(roomId: string, open: boolean): RoomTimeline | null {
  const client = useClient();
  const [timeline, setTimeline] = useState<RoomTimeline | null>(null);
  useEffect(() => {
    if (!open) return;
    let live = true;
    let opened: RoomTimeline | null = null;
    client.timelineOf(roomId, { type: 'pinned' }).then(
      (result) => {
        opened = result;
        if (live) setTimeline(result);
        else result.free();
      },
      () => undefined,
    );
    return () => {
      live = false;
      setTimeline(null);
      opened?.free();
    };
  }, [client, roomId, open]);
  return timeline;
}

function PinnedItem({
  roomId,
  entry,
  mayUnpin,
  onJump,
  onUnpin,
}: {
  roomId: string;
  entry: EventEntry;
  mayUnpin: boolean;
  onJump(): void;
  onUnpin(): void;
}) {
  const { t, i18n } = useTranslation();
  const member = useMember(roomId, entry.sender);
  const name = member?.displayName || entry.senderName || entry.sender.slice(1).split(':')[0];
  const body =
    entry.content.type === 'redacted'
      ? t('timeline.messageDeleted')
      : entry.content.type === 'unableToDecrypt'
        ? t('timeline.couldNotDecrypt')
        : (entry.content.body ?? '');
  return (
    <li className="hv-pinned-item">
      <span className="hv-thread-row-avatar">
        <Avatar userId={entry.sender} name={name} mxcUrl={member?.avatarUrl ?? entry.senderAvatar} size="fill" />
      </span>
      <div className="hv-pinned-text">
        <div className="hv-thread-row-head">
          <span className="hv-thread-row-sender">{name}</span>
          <span className="hv-thread-row-age">
            {dayLabel(entry.timestamp, t, i18n.language, Date.now(), true)}, {clockTime(entry.timestamp)}
          </span>
        </div>
        <p className="hv-pinned-body">{body}</p>
        <div className="hv-pinned-actions">
          <Button size="sm" variant="ghost" onClick={onJump}>
            {t('room.header.jumpToMessage')}
          </Button>
          {mayUnpin && (
            <Button size="sm" variant="ghost" onClick={onUnpin}>
              {t('timeline.unpin')}
            </Button>
          )}
        </div>
      </div>
    </li>
  );
}

export interface PinnedMessagesPopoverProps {
  roomId: string;
  details: RoomDetails | undefined;
  anchor: Element | null;
  open: boolean;
  onClose(): void;
  onJump(eventId: string): void;
}

export function PinnedMessagesPopover({ roomId, details, anchor, open, onClose, onJump }: PinnedMessagesPopoverProps) {
  const { t } = useTranslation();
  const toast = useToast();
  const timeline = usePinnedTimeline(roomId, open);
  const entries = useTimelineEntries(timeline);
  const byId = new Map(entries.filter((entry) => entry.eventId).map((entry) => [entry.eventId!, entry]));
  const pinned = [...(details?.pinnedEventIds ?? [])].reverse().flatMap((id) => (byId.has(id) ? [byId.get(id)!] : []));
  const unpin = (eventId: string) =>
    timeline?.unpin(eventId).catch((error: unknown) => toast.error(t('timeline.pinFailed', { error: errorText(error) })));
  return (
    <Popover
      anchor={anchor}
      open={open}
      onClose={onClose}
      placement="bottom-end"
      className="hv-pinned-popover"
      maxHeight={480}
    >
      <div data-testid="pinned-popover">
        <h2 className="hv-pinned-title">{t('room.header.pinnedMessages')}</h2>
        {pinned.length === 0 ? (
          <p className="hv-panel-empty">{t('room.header.noPinnedMessages')}</p>
        ) : (
          <ul className="hv-pinned-list">
            {pinned.map((entry) => (
              <PinnedItem
                key={entry.id}
                roomId={roomId}
                entry={entry}
                mayUnpin={!!details?.permissions?.pin}
                onJump={() => {
                  onClose();
                  onJump(entry.eventId!);
                }}
                onUnpin={() => void unpin(entry.eventId!)}
              />
            ))}
          </ul>
        )}
      </div>
    </Popover>
  );
}
