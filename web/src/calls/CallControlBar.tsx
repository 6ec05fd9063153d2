/** The bar under the call stage: status, the media buttons with their device menus, the view
 * buttons, more options and hang up. */
import { useEffect, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { useAtom } from 'jotai';

import { useContextMenu, anchorOf, type MenuItem } from '../kit';
import { IconButton } from '../kit/IconButton';
import {
  IconDots,
  IconLayoutBoard,
  IconLayoutGrid,
  IconMessage,
  IconMicrophone,
  IconMicrophoneOff,
  IconMoodSmile,
  IconPhoneOff,
  IconScreenShare,
  IconScreenShareOff,
  IconVideo,
  IconVideoOff,
} from '../kit/icons';
import { sidePanelAtom } from '../room_panels/panel_state';
import { useWatchTogether, watchTogether } from '../watch_together';
import { useCallManager, useCallSnapshot, useCallState } from './call_context';
import type { EffectivePresentation } from './call_manager';
import { DeviceMenu } from './DeviceMenu';

const SLOW_JOIN_MS = 8_000;

function JoinStatus({ reconnecting, awaiting }: { reconnecting: boolean; awaiting: boolean }) {
  const { t } = useTranslation();
  const [slow, setSlow] = useState(false);
  useEffect(() => {
    if (!awaiting) return setSlow(false);
    const timer = setTimeout(() => setSlow(true), SLOW_JOIN_MS);
    return () => clearTimeout(timer);
  }, [awaiting]);
  if (reconnecting) return <div className="hv-call-bar-status" role="status">{t('voice.statusReconnecting')}</div>;
  if (awaiting) return <div className="hv-call-bar-status" role="status">{t(slow ? 'call.joiningSlow' : 'call.joining')}</div>;
  return null;
}

export function CallControlBar({
  presentation,
  roomId,
  voiceRoom,
}: {
  presentation: EffectivePresentation;
  roomId: string;
  voiceRoom: boolean;
}) {
  const { t } = useTranslation();
  const manager = useCallManager()!;
  const state = useCallState();
  const snapshot = useCallSnapshot();
  const menu = useContextMenu();
  const [panel, setPanel] = useAtom(sidePanelAtom);
  const controller = manager.getController();
  const anyVideo = !!snapshot?.participants.some((p) => p.camera || p.screenShared);
  const chatOpen = panel.kind === 'roomChat';
  const watch = useWatchTogether();

  const openMore = (anchor: HTMLElement) => {
    const items: MenuItem[] = [];
    if (presentation === 'docked' || presentation === 'fullscreen') {
      items.push({ label: t('voice.popOut'), onClick: () => manager.setPresentation('tile') });
    }
    if (presentation === 'docked') items.push({ label: t('voice.fullscreen'), onClick: () => manager.setPresentation('fullscreen') });
    if (presentation === 'fullscreen' && !voiceRoom) {
      items.push({ label: t('voice.exitFullscreen'), onClick: () => manager.setPresentation('room') });
    }
    if (presentation === 'tile') items.push({ label: t('voice.returnToCall'), onClick: () => manager.setPresentation('room') });
    items.push(
      { divider: true },
      {
        label: t('call.showNonVideo') + (manager.showNonVideo ? ' ✓' : ''),
        disabled: !anyVideo,
        onClick: () => {
          manager.showNonVideo = !manager.showNonVideo;
          manager.touch();
        },
      },
    );
    if (watch.operations) {
      const running = !!watch.shared;
      items.push({
        label: (
          <span className="hv-call-menu-beta">
            {t(running ? 'call.watchTogether.stop' : 'call.watchTogether.menu')}
            <span className="hv-call-beta">{t('call.watchTogether.beta')}</span>
          </span>
        ),
        icon: <IconVideo size={16} />,
        onClick: () => (running ? watch.operations?.stop() : watchTogether.setDialogOpen(true)),
      });
    }
    items.push({ label: t('voice.reactions'), icon: <IconMoodSmile size={16} />, onClick: manager.openReactions });
    menu.open(items, anchorOf(anchor), 'top-end');
  };

  return (
    <div className="hv-call-bar" role="toolbar" aria-label={t('voice.controls')} data-testid="call-control-bar">
      <JoinStatus reconnecting={!!snapshot?.reconnecting} awaiting={!!snapshot?.awaitingMembership} />
      <div className="hv-call-bar-group">
        <span className="hv-call-split">
          <IconButton
            label={t(state.isMuted ? 'voice.unmute' : 'voice.mute')}
            danger={state.isMuted}
            onClick={() => void manager.toggleMute()}
            data-testid="call-mute"
          >
            {state.isMuted ? <IconMicrophoneOff size={20} aria-hidden="true" /> : <IconMicrophone size={20} aria-hidden="true" />}
          </IconButton>
          <DeviceMenu kind="audio" controller={controller} />
        </span>
        <span className="hv-call-split">
          <IconButton
            label={t(state.isVideoMuted ? 'voice.cameraOn' : 'voice.cameraOff')}
            active={!state.isVideoMuted}
            onClick={() => void manager.toggleVideo()}
            data-testid="call-camera"
          >
            {state.isVideoMuted ? <IconVideoOff size={20} aria-hidden="true" /> : <IconVideo size={20} aria-hidden="true" />}
          </IconButton>
          <DeviceMenu kind="video" controller={controller} />
        </span>
        <IconButton
          label={t(state.isScreenSharing ? 'voice.stopShare' : 'voice.shareScreen')}
          active={state.isScreenSharing}
          onClick={() => void manager.toggleScreenshare()}
          data-testid="call-screenshare"
        >
          {state.isScreenSharing ? <IconScreenShareOff size={20} aria-hidden="true" /> : <IconScreenShare size={20} aria-hidden="true" />}
        </IconButton>
      </div>
      <div className="hv-call-bar-group">
        {presentation !== 'docked' && (
          <IconButton
            label={t(state.isSpotlight ? 'voice.switchToGrid' : 'voice.switchToSpotlight')}
            onClick={() => manager.setSpotlight(!state.isSpotlight)}
            data-testid="call-layout"
          >
            {state.isSpotlight ? <IconLayoutGrid size={20} aria-hidden="true" /> : <IconLayoutBoard size={20} aria-hidden="true" />}
          </IconButton>
        )}
        {(voiceRoom || presentation === 'fullscreen') && (
          <IconButton
            label={t(chatOpen ? 'common.close' : 'room.openChat')}
            active={chatOpen}
            onClick={() => setPanel(chatOpen ? { kind: 'none' } : { kind: 'roomChat', roomId, under: panel })}
          >
            <IconMessage size={20} aria-hidden="true" />
          </IconButton>
        )}
        <IconButton label={t('voice.moreOptions')} data-reactions-toggle="" data-testid="call-more" onClick={(event) => openMore(event.currentTarget)}>
          <IconDots size={20} aria-hidden="true" />
        </IconButton>
        <IconButton label={t('voice.hangup')} className="hv-call-hangup" onClick={() => void manager.hangup()} data-testid="call-hangup">
          <IconPhoneOff size={20} aria-hidden="true" />
        </IconButton>
      </div>
    </div>
  );
}
