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
import { clampPanelWidth, MIN_PANEL_WIDTH, PANEL_WIDTH_KEY, sidePanelAtom } from './panel_state';
import { ThreadListPanel } from './ThreadListPanel';
import { ThreadPanel } from './ThreadPanel';
import { RoomChat } from './RoomChat';

const RESIZABLE_FROM_PX = 769;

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
  closeButton,
}: {
  roomId: string;
  details: RoomDetails | undefined;
  hidden: boolean;
  closeButton: ReactNode;
}) {
  const { t } = useTranslation();
  const dialogs = useCreateDialogs();
  return (
    <aside
      className="hv-side-panel hv-side-panel-members"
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

export function SidePanel({ roomId, details }: { roomId: string; details: RoomDetails | undefined }) {
  const { t } = useTranslation();
  const [panel, setPanel] = useAtom(sidePanelAtom);
  const [width, setWidth] = usePanelWidth();
  const [expanded, setExpanded] = useState(false);
  const [membersOpenedFor, setMembersOpenedFor] = useState<string | null>(null);
  if (panel.kind === 'members' && membersOpenedFor !== roomId) setMembersOpenedFor(roomId);
  const wide = window.innerWidth >= RESIZABLE_FROM_PX;
  const close = () => setPanel({ kind: 'none' });
  const closeButton = (
    <IconButton label={t('common.close')} size="sm" onClick={close}>
      <IconX size={16} aria-hidden="true" />
    </IconButton>
  );
  const members =
    membersOpenedFor === roomId ? (
      <MembersSidebar roomId={roomId} details={details} hidden={panel.kind !== 'members'} closeButton={closeButton} />
    ) : null;

  if (panel.kind === 'roomChat') {
    return (
      <>
        {members}
        <aside
          className="hv-side-panel"
          style={{ width }}
          aria-label={t('voiceRoom.chat')}
          data-testid="room-chat-panel"
        >
          {wide && <ResizeHandle width={width} onWidth={setWidth} />}
          <header className="hv-side-panel-header">
            <h2 className="hv-side-panel-title">{details?.name ?? roomId}</h2>
            <IconButton label={t('common.close')} size="sm" onClick={() => setPanel(panel.under)}>
              <IconX size={16} aria-hidden="true" />
            </IconButton>
          </header>
          <RoomChat roomId={panel.roomId} />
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
        className={classNames('hv-side-panel', expanded && 'hv-side-panel-expanded')}
        style={expanded ? undefined : { width }}
        aria-label={view.type === 'thread' ? t('threads.thread') : t('threads.title')}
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
          <h2 className="hv-side-panel-title">{view.type === 'thread' ? t('threads.thread') : t('threads.title')}</h2>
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
