/** Where the running call shows: docked under the room header, filling the main column, popped
 * out as a floating tile, or hidden; and the incoming-call overlay above everything. */
import { useAtomValue } from 'jotai';
import { useEffect, useRef, useState, type PointerEvent as ReactPointerEvent } from 'react';
import { useTranslation } from 'react-i18next';

import { useRoomSummaryPart } from '../hooks/core_queries';
import { classNames } from '../kit/class_names';
import { layoutAtom } from '../room_list/navigation';
import { roomName, type RoomSummary } from '../state/room_records';
import { WatchTogetherKeeper } from '../watch_together';
import { AloneNotice } from './AloneNotice';
import { useCallManager, useCallSnapshot, useCallState } from './call_context';
import { effectivePresentation } from './call_manager';
import { CallControlBar } from './CallControlBar';
import { CallStage } from './CallStage';
import { IncomingCallOverlay } from './IncomingCallOverlay';
import './calls.css';

const TILE_WIDTH = 420;
const TILE_HEIGHT = 270;
const DOCK_TOP = 49;
const MIN_DOCK = 120;
const SNAP_BEYOND = 48;

/** The pop-out's place, kept for the page's life. */
let tilePosition: { x: number; y: number } | null = null;

function defaultDockHeight(width: number): number {
  if (!width) return 360;
  return Math.max(280, Math.min(width / (16 / 9), Math.round(window.innerHeight * 0.5)));
}

function usePopOutDrag() {
  const [position, setPosition] = useState(
    () => tilePosition ?? { x: window.innerWidth - TILE_WIDTH - 24, y: window.innerHeight - TILE_HEIGHT - 88 },
  );
  const onPointerDown = (event: ReactPointerEvent) => {
    const start = { x: event.clientX - position.x, y: event.clientY - position.y };
    const move = (moved: PointerEvent) => {
      const next = {
        x: Math.min(Math.max(0, moved.clientX - start.x), window.innerWidth - TILE_WIDTH),
        y: Math.min(Math.max(0, moved.clientY - start.y), window.innerHeight - TILE_HEIGHT),
      };
      tilePosition = next;
      setPosition(next);
    };
    const up = () => {
      window.removeEventListener('pointermove', move);
      window.removeEventListener('pointerup', up);
    };
    window.addEventListener('pointermove', move);
    window.addEventListener('pointerup', up);
  };
  return { position, onPointerDown };
}

/** What the call layer shows of the call's room: a message changes none of it. */
const callRoomOf = (room: RoomSummary | undefined) =>
  room && { name: roomName(room), isVoice: room.isVoice, isDirect: room.isDirect };

export function CallLayer() {
  const { t } = useTranslation();
  const manager = useCallManager();
  const state = useCallState();
  const snapshot = useCallSnapshot();
  const layout = useAtomValue(layoutAtom);
  const callRoom = useRoomSummaryPart(state.roomId, callRoomOf);
  const presentation = effectivePresentation(state, layout.currentRoomId, !!callRoom?.isVoice);
  const container = useRef<HTMLDivElement>(null);
  const [dockHeight, setDockHeight] = useState<number | null>(null);
  const [snapHint, setSnapHint] = useState(false);
  const drag = usePopOutDrag();

  // Leaving the call's room ends its full-screen view.
  useEffect(() => {
    if (state.roomId && layout.currentRoomId !== state.roomId && state.presentation === 'fullscreen') {
      manager?.setPresentation('room');
    }
  }, [layout.currentRoomId, state.roomId, state.presentation, manager]);

  // Escape leaves full screen, unless a field, dialog or menu has the key.
  useEffect(() => {
    if (presentation !== 'fullscreen' || callRoom?.isVoice) return;
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== 'Escape') return;
      const target = event.target as HTMLElement | null;
      if (target?.closest('input, textarea, [contenteditable="true"], [role="dialog"], [role="menu"], [role="listbox"]')) return;
      if (document.querySelector('[role="dialog"], [role="menu"], [role="listbox"]')) return;
      manager?.setPresentation('room');
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [presentation, callRoom?.isVoice, manager]);

  useEffect(() => {
    if (!state.roomId) setDockHeight(null);
  }, [state.roomId]);

  if (!manager) return null;
  const inCall = !!state.roomId;
  const name = callRoom ? callRoom.name : (state.roomId ?? '');
  const height = dockHeight ?? defaultDockHeight(container.current?.parentElement?.clientWidth ?? 0);

  const startResize = (event: ReactPointerEvent) => {
    event.preventDefault();
    const startY = event.clientY;
    const startHeight = height;
    const limit = window.innerHeight * 0.8;
    let snapping = false;
    const move = (moved: PointerEvent) => {
      const wanted = startHeight + moved.clientY - startY;
      snapping = wanted > limit + SNAP_BEYOND;
      setSnapHint(snapping);
      setDockHeight(Math.min(limit, Math.max(MIN_DOCK, wanted)));
    };
    const up = () => {
      window.removeEventListener('pointermove', move);
      window.removeEventListener('pointerup', up);
      setSnapHint(false);
      if (snapping) {
        setDockHeight(startHeight);
        manager.setPresentation('fullscreen');
      }
    };
    window.addEventListener('pointermove', move);
    window.addEventListener('pointerup', up);
  };

  const visible = inCall && presentation !== 'hidden';
  const style =
    presentation === 'tile'
      ? { left: drag.position.x, top: drag.position.y, width: TILE_WIDTH, height: TILE_HEIGHT }
      : presentation === 'docked'
        ? { top: DOCK_TOP, height: snapHint ? window.innerHeight : height }
        : undefined;

  return (
    <>
      <div
        ref={container}
        className={classNames(
          'hv-call-container',
          visible && `hv-call-container-${presentation}`,
          !visible && 'hv-call-container-collapsed',
          snapHint && 'hv-call-container-snap',
        )}
        style={style}
        data-testid="call-container"
        data-presentation={inCall ? presentation : 'none'}
      >
        {visible && state.roomId && (
          <>
            {presentation === 'tile' && (
              <div className="hv-call-tile-title" onPointerDown={drag.onPointerDown}>
                {name}
              </div>
            )}
            {presentation === 'docked' && <div className="hv-call-docked-title">{name}</div>}
            <CallStage presentation={presentation} roomId={state.roomId} />
            {snapshot?.phase === 'joined' && (
              <CallControlBar presentation={presentation} roomId={state.roomId} voiceRoom={!!callRoom?.isVoice} />
            )}
            {presentation === 'docked' && (
              <div className="hv-call-resize" onPointerDown={startResize} role="separator" aria-orientation="horizontal" aria-label={t('voice.controls')} />
            )}
          </>
        )}
      </div>
      <WatchTogetherKeeper />
      {inCall && callRoom?.isDirect && <AloneNotice inside={presentation === 'docked' || presentation === 'fullscreen'} />}
      {state.incoming && <IncomingCallOverlay incoming={state.incoming} />}
    </>
  );
}
