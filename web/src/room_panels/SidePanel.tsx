/** The right-hand panel beside the conversation: members, the thread list or one thread, with
 * a resize handle on wide windows. */
import { useAtom } from 'jotai';
import { useRef, useState, type PointerEvent, type ReactNode } from 'react';
import { useTranslation } from 'react-i18next';

import { useCreateDialogs } from '../create/dialog_state';
import { useOwnUserId } from '../hooks/use_client';
import type { RoomDetails } from '../hooks/live_values';
import { IconButton } from '../kit/IconButton';
import { IconArrowLeft, IconArrowsMaximize, IconArrowsMinimize, IconUserPlus, IconX } from '../kit/icons';
import { classNames } from '../kit/class_names';
import { useAccountValue } from '../settings/local_value';
import { MembersList } from './MembersList';
import { useNarrowWindow } from '../app/use_narrow_window';
import { clampPanelWidth, MIN_PANEL_WIDTH, PANEL_WIDTH_KEY, panelOverlays, sidePanelAtom } from './panel_state';
import { ThreadListPanel } from './ThreadListPanel';
import { ThreadPanel } from './ThreadPanel';
import { VoiceRoomChatPanel } from './VoiceRoomChatPanel';

/** The members panel's width, from the theme (320 px unless a theme says otherwise). */
function membersPanelWidth(): number {
  return parseFloat(getComputedStyle(document.documentElement).getPropertyValue('--hv-size-panel')) || 320;
}

function usePanelWidth(): [number, (width: number) => void] {
  const [stored, setStored] = useAccountValue<number>(PANEL_WIDTH_KEY, MIN_PANEL_WIDTH, useOwnUserId());
  return [clampPanelWidth(stored), (width) => setStored(clampPanelWidth(width))];
}

function ResizeHandle({ width, onWidth }: { width: number; onWidth(width: number): void }) {
  const start = useRef<{ x: number; width: number } | null>(null);
  const onPointerDown = (event: PointerEvent<HTMLDivElement>) => {
    start.current = { x: event.clientX, width };
    event.currentTarget.setPointerCapture(event.pointerId);
  };
  const onPointerMove = (event: PointerEvent<HTMLDivElement>) => {
    if (start.current) onWidth(start.current.width + (start.current.x - event.clientX));
  };
  return (
    <div
      className="hv-side-panel-resize"
      role="separator"
      aria-orientation="vertical"
      onPointerDown={onPointerDown}
      onPointerMove={onPointerMove}
      onPointerUp={() => (start.current = null)}
      onDoubleClick={() => onWidth(MIN_PANEL_WIDTH)}
    />
  );
}

/** The members panel: kept mounted, only hidden, while another panel shows in the same room. */
function MembersSidebar({
  roomId,
  details,
  hidden,
  className,
  closeButton,
}: {
  roomId: string;
  details: RoomDetails | undefined;
  hidden: boolean;
  className: string | undefined;
  closeButton: ReactNode;
}) {
  const { t } = useTranslation();
  const dialogs = useCreateDialogs();
  return (
    <aside
      className={classNames('hv-side-panel hv-side-panel-members', className)}
      aria-label={t('common.members')}
      data-testid="members-panel"
      hidden={hidden}
    >
      <header className="hv-side-panel-header">
        <h2 className="hv-side-panel-title">{t('common.members')}</h2>
        {details?.permissions?.invite && (
          <IconButton label={t('common.invite')} size="sm" onClick={() => dialogs.invite(roomId)}>
            <IconUserPlus size={16} aria-hidden="true" />
          </IconButton>
        )}
        {closeButton}
      </header>
      <MembersList key={roomId} roomId={roomId} />
    </aside>
  );
}

export interface SidePanelProps {
  roomId: string;
  details: RoomDetails | undefined;
  /** The width of the room's area that the conversation and the panel share. */
  areaWidth: number;
}

export function SidePanel({ roomId, details, areaWidth }: SidePanelProps) {
  const { t } = useTranslation();
  const [panel, setPanel] = useAtom(sidePanelAtom);
  const [width, setWidth] = usePanelWidth();
  const [expanded, setExpanded] = useState(false);
  const [membersOpenedFor, setMembersOpenedFor] = useState<string | null>(null);
  if (panel.kind === 'members' && membersOpenedFor !== roomId) setMembersOpenedFor(roomId);
  const narrow = useNarrowWindow();
  const wide = !narrow;
  const shownWidth = panel.kind === 'members' ? membersPanelWidth() : width;
  // Until the area has been measured the panel lies over the conversation, never squeezing it.
  const overlay = areaWidth <= 0 || panelOverlays(areaWidth, shownWidth, narrow);
  const frameClass = classNames(overlay && 'hv-side-panel-overlay', narrow && 'hv-side-panel-full');
  const close = () => setPanel({ kind: 'none' });
  const closeButton = (
    <IconButton label={t('common.close')} size="sm" onClick={close}>
      <IconX size={16} aria-hidden="true" />
    </IconButton>
  );
  const members =
    membersOpenedFor === roomId ? (
      <MembersSidebar
        roomId={roomId}
        details={details}
        hidden={panel.kind !== 'members'}
        className={frameClass}
        closeButton={closeButton}
      />
    ) : null;

  if (panel.kind === 'roomChat') {
    return (
      <>
        {members}
        <aside
          className={classNames('hv-side-panel', frameClass)}
          style={narrow ? undefined : { width }}
          aria-label={t('room.chat')}
          data-testid="room-chat-panel"
        >
          {wide && <ResizeHandle width={width} onWidth={setWidth} />}
          <header className="hv-side-panel-header">
            <h2 className="hv-side-panel-title">{details?.name ?? roomId}</h2>
            <IconButton label={t('common.close')} size="sm" onClick={() => setPanel(panel.under)}>
              <IconX size={16} aria-hidden="true" />
            </IconButton>
          </header>
          <VoiceRoomChatPanel roomId={panel.roomId} />
        </aside>
      </>
    );
  }

  if (panel.kind !== 'threads') return members;

  const view = panel.view;
  return (
    <>
      {members}
      <aside
        className={classNames('hv-side-panel', frameClass, expanded && wide && 'hv-side-panel-expanded')}
        style={expanded || narrow ? undefined : { width }}
        aria-label={view.type === 'thread' ? t('timeline.threadPanel') : t('timeline.threads')}
      >
        {wide && !expanded && <ResizeHandle width={width} onWidth={setWidth} />}
        <header className="hv-side-panel-header">
          {view.type === 'thread' && (
            <IconButton
              label={t('common.back')}
              size="sm"
              onClick={() => setPanel({ kind: 'threads', view: { type: 'list' } })}
            >
              <IconArrowLeft size={16} aria-hidden="true" />
            </IconButton>
          )}
          <h2 className="hv-side-panel-title">{view.type === 'thread' ? t('timeline.threadPanel') : t('timeline.threads')}</h2>
          {wide && (
            <IconButton
              label={expanded ? t('common.collapse') : t('common.expand')}
              size="sm"
              onClick={() => setExpanded(!expanded)}
            >
              {expanded ? (
                <IconArrowsMinimize size={16} aria-hidden="true" />
              ) : (
                <IconArrowsMaximize size={16} aria-hidden="true" />
              )}
            </IconButton>
          )}
          {closeButton}
        </header>
        {view.type === 'thread' ? (
          <ThreadPanel key={view.rootEventId} roomId={roomId} rootId={view.rootEventId} />
        ) : (
          <ThreadListPanel
            roomId={roomId}
            onOpen={(rootEventId) => setPanel({ kind: 'threads', view: { type: 'thread', rootEventId } })}
          />
        )}
      </aside>
    </>
  );
}
