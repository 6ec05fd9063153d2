/** The bar above a room's conversation: the room's name and topic, the call button, pinned
 * messages, the thread and member panels, and the room's settings. */
import { useAtom, useAtomValue, useSetAtom } from 'jotai';
import { memo, useEffect, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';

import { useRoomSummaryPart } from '../hooks/core_queries';
import type { RoomDetails } from '../hooks/live_values';
import { CallButton } from '../calls/CallButton';
import { Avatar } from '../kit/Avatar';
import { IconButton } from '../kit/IconButton';
import { IconMessageDots, IconPin, IconSearch, IconSettings, IconUsers } from '../kit/icons';
import { Popover } from '../kit/Popover';
import { Tooltip } from '../kit/Tooltip';
import { platformOf } from '../desktop/platform';
import { roomName, type RoomSummary } from '../state/room_records';
import { roomSettingsOpenAtom } from '../room_settings/open_state';
import { sidePanelAtom, togglePanel } from '../room_panels/panel_state';
import { PinnedMessagesPopover } from '../room_panels/PinnedMessagesPopover';
import { useUnseenThreads } from '../room_panels/use_threads';
import { RoomSearchField } from '../search/RoomSearchField';
import { roomSearchFieldAtom } from '../search/room_search_state';
import './room_header.css';

/** What the header shows of the room's summary: a message arriving changes none of it. */
const headerPartOf = (room: RoomSummary | undefined) =>
  room
    ? {
        name: roomName(room),
        topic: room.topic,
        avatarUrl: room.isDirect ? (room.dmUserAvatar ?? room.avatarUrl) : room.avatarUrl,
      }
    : undefined;

export const RoomHeader = memo(function RoomHeader({
  roomId,
  details,
  voice,
  onJump,
}: {
  roomId: string;
  details: RoomDetails | undefined;
  voice: boolean;
  onJump(eventId: string): void;
}) {
  const { t } = useTranslation();
  const room = useRoomSummaryPart(roomId, headerPartOf);
  const [panel, setPanel] = useAtom(sidePanelAtom);
  const [topicOpen, setTopicOpen] = useState(false);
  const [pinnedOpen, setPinnedOpen] = useState(false);
  const topicButton = useRef<HTMLButtonElement>(null);
  const pinnedButton = useRef<HTMLSpanElement>(null);
  const unseenThreads = useUnseenThreads(roomId);
  const searchField = useAtomValue(roomSearchFieldAtom);
  const setSearchField = useSetAtom(roomSearchFieldAtom);
  const openSettings = useSetAtom(roomSettingsOpenAtom);
  const searchOpen = searchField?.roomId === roomId;
  const name = room ? room.name : (details?.name ?? roomId);
  const topic = room?.topic ?? details?.topic ?? '';
  const firstLine = topic.split('\n')[0];

  useEffect(() => {
    const apple = platformOf(navigator.userAgent) === 'darwin';
    const onKey = (event: KeyboardEvent) => {
      const mod = apple ? event.metaKey : event.ctrlKey;
      if (!mod || event.altKey || event.shiftKey) return;
      const key = event.key.toLowerCase();
      if (key === 'p') {
        event.preventDefault();
        setPinnedOpen((open) => !open);
      } else if (key === 'f') {
        event.preventDefault();
        setSearchField((field) => ({ roomId, query: field?.roomId === roomId ? field.query : '', openedAt: Date.now() }));
      }
    };
    document.addEventListener('keydown', onKey);
    return () => document.removeEventListener('keydown', onKey);
  }, [roomId, setSearchField]);

  const threadsShown = panel.kind === 'threads';
  return (
    <header className="hv-pane-header hv-room-header" data-testid="room-header">
      <span className="hv-room-pane-avatar">
        <Avatar name={name} mxcUrl={room?.avatarUrl} size="fill" />
      </span>
      <Tooltip content={roomId}>
        <h1 className="hv-pane-title hv-room-pane-title">{name}</h1>
      </Tooltip>
      {searchOpen ? (
        <span className="hv-room-header-search">
          <RoomSearchField roomId={roomId} roomName={name} />
        </span>
      ) : firstLine && (
        <>
          <span className="hv-room-header-divider" aria-hidden="true" />
          <button
            type="button"
            ref={topicButton}
            className="hv-room-header-topic"
            aria-expanded={topicOpen}
            onClick={() => setTopicOpen(!topicOpen)}
            data-testid="room-topic"
          >
            {firstLine}
          </button>
          <Popover
            anchor={topicButton.current}
            open={topicOpen}
            onClose={() => setTopicOpen(false)}
            className="hv-room-topic-panel"
          >
            <p className="hv-room-topic-text">{topic}</p>
          </Popover>
        </>
      )}
      <span className="hv-room-header-actions">
        {!voice && !searchOpen && (
          <IconButton
            label={t('room.header.searchMessages')}
            size="sm"
            onClick={() => setSearchField({ roomId, query: '', openedAt: Date.now() })}
          >
            <IconSearch size={18} aria-hidden="true" />
          </IconButton>
        )}
        {!voice && <CallButton roomId={roomId} />}
        <span ref={pinnedButton}>
          <IconButton
            label={t('room.header.pinnedMessages')}
            size="sm"
            active={pinnedOpen}
            onClick={() => setPinnedOpen(!pinnedOpen)}
          >
            <IconPin size={18} aria-hidden="true" />
          </IconButton>
        </span>
        <span className="hv-room-header-dot-host">
          <IconButton
            label={t('timeline.threads')}
            size="sm"
            active={threadsShown}
            onClick={() => setPanel(togglePanel(panel, { kind: 'threads', view: { type: 'list' } }))}
          >
            <IconMessageDots size={18} aria-hidden="true" />
          </IconButton>
          {unseenThreads && <span className="hv-room-header-dot" aria-label={t('room.header.unseenThreads')} />}
        </span>
        <IconButton
          label={t('common.members')}
          size="sm"
          active={panel.kind === 'members'}
          onClick={() => setPanel(togglePanel(panel, { kind: 'members' }))}
        >
          <IconUsers size={18} aria-hidden="true" />
        </IconButton>
        <IconButton label={t('room.settings.title')} size="sm" onClick={() => openSettings(roomId)}>
          <IconSettings size={18} aria-hidden="true" />
        </IconButton>
      </span>
      <PinnedMessagesPopover
        roomId={roomId}
        details={details}
        anchor={pinnedButton.current}
        open={pinnedOpen}
        onClose={() => setPinnedOpen(false)}
        onJump={onJump}
      />
    </header>
  );
});
