/** A participant's tile on the call stage (camera, screen or avatar), and the small bubble of
 * the docked row. */
import type { Track } from 'livekit-client';
import { useEffect, useRef, type KeyboardEvent, type MouseEvent } from 'react';
import { useTranslation } from 'react-i18next';

import { Avatar } from '../kit/Avatar';
import { avatarHue } from '../kit/avatar_colour';
import { classNames } from '../kit/class_names';
import { IconArrowsMaximize, IconDots, IconMicrophoneOff, IconScreenShare } from '../kit/icons';
import type { StageParticipant } from './call_types';
import type { MemberName } from './member_names';

/** Draws a video track; the own camera mirrored, screens fitted whole. */
export function VideoView({ track, mirrored, fit }: { track: Track; mirrored?: boolean; fit?: boolean }) {
  const ref = useRef<HTMLVideoElement>(null);
  useEffect(() => {
    const element = ref.current;
    if (!element) return;
    track.attach(element);
    return () => {
      track.detach(element);
    };
  }, [track]);
  return (
    <video
      ref={ref}
      className={classNames('hv-call-video', mirrored && 'hv-call-video-mirrored', fit && 'hv-call-video-fit')}
      autoPlay
      playsInline
      muted
    />
  );
}

function backdropOf(name: string): string {
  const hue = avatarHue(name);
  return `linear-gradient(160deg, hsl(${hue}, 60%, 38%), hsl(${hue}, 45%, 55%))`;
}

export interface TileProps {
  participant: StageParticipant;
  screen: boolean;
  names: (userId: string) => MemberName;
  focused: boolean;
  compact?: boolean;
  showOwnScreen: boolean;
  style?: React.CSSProperties;
  onSelect(): void;
  onWatch(): void;
  onMenu(event: MouseEvent): void;
}

export function CallTile({ participant, screen, names, focused, compact, showOwnScreen, style, onSelect, onWatch, onMenu }: TileProps) {
  const { t } = useTranslation();
  const ref = useRef<HTMLDivElement>(null);
  const { name, avatarUrl } = names(participant.userId);
  const track = screen ? participant.screen : participant.camera;
  const ownHidden = screen && participant.isLocal && !showOwnScreen;
  const unwatched = screen && !participant.watchingScreen;
  const onKey = (event: KeyboardEvent) => {
    if (event.target !== event.currentTarget) return;
    if (event.key === 'Enter' || event.key === ' ') {
      event.preventDefault();
      onSelect();
    }
  };
  const fullscreen = () => {
    if (!track) return;
    if (document.fullscreenElement) void document.exitFullscreen().catch(() => {});
    else void ref.current?.requestFullscreen().catch(() => {});
  };
  return (
    <div
      ref={ref}
      className={classNames(
        'hv-call-tile',
        compact && 'hv-call-tile-compact',
        focused && 'hv-call-tile-focused',
        participant.speaking && 'hv-call-tile-speaking',
      )}
      style={{ ...style, background: backdropOf(name) }}
      role="button"
      tabIndex={0}
      aria-label={name}
      data-testid="call-tile"
      data-identity={participant.identity}
      data-user={participant.userId}
      data-screen={screen ? 'yes' : 'no'}
      data-muted={participant.audioMuted ? 'yes' : 'no'}
      data-video={track ? 'on' : 'off'}
      data-local={participant.isLocal ? 'yes' : 'no'}
      onClick={(event) => event.detail < 2 && onSelect()}
      onDoubleClick={fullscreen}
      onKeyDown={onKey}
      onContextMenu={(event) => {
        event.preventDefault();
        onMenu(event);
      }}
    >
      {ownHidden ? (
        <span className="hv-call-tile-note">{t('call.ownScreenHidden')}</span>
      ) : unwatched ? (
        <button
          type="button"
          className="hv-call-watch"
          onClick={(event) => {
            event.stopPropagation();
            onWatch();
          }}
        >
          {t('call.watchStream')}
        </button>
      ) : track ? (
        <VideoView track={track} mirrored={participant.isLocal && !screen} fit={screen} />
      ) : (
        <span className="hv-call-tile-avatar">
          <Avatar name={name} userId={participant.userId} mxcUrl={avatarUrl} size={compact ? 'lg' : 'xl'} />
        </span>
      )}
      <span className="hv-call-tile-badges">
        {screen && <span className="hv-call-badge hv-call-badge-live">{t('call.live')}</span>}
        {screen && participant.isLocal && participant.screenWatchers.length > 0 && (
          <span className="hv-call-badge" title={participant.screenWatchers.map((user) => names(user).name).join(', ')}>
            {t('call.streamViewers', { count: participant.screenWatchers.length })}
          </span>
        )}
        {participant.handRaised && !screen && (
          <span className="hv-call-badge" title={t('call.handRaised')} aria-label={t('call.handRaised')}>
            ✋
          </span>
        )}
        {participant.reaction && !screen && <span className="hv-call-reaction">{participant.reaction}</span>}
        {participant.keyMissing && (
          <span
            className="hv-call-badge hv-call-badge-warning"
            title={t(participant.isLocal ? 'call.keyMissingSelfHint' : 'call.keyMissingHint')}
          >
            {t('call.keyMissing')}
          </span>
        )}
        {participant.cameraHidden && !screen && <span className="hv-call-badge">{t('call.videoHiddenForYou')}</span>}
      </span>
      {!compact && (
        <span className="hv-call-tile-tools">
          {track && (
            <button
              type="button"
              className="hv-call-tile-tool"
              aria-label={t('call.fullscreen')}
              title={t('call.fullscreen')}
              onClick={(event) => {
                event.stopPropagation();
                fullscreen();
              }}
            >
              <IconArrowsMaximize size={14} aria-hidden="true" />
            </button>
          )}
          <button
            type="button"
            className="hv-call-tile-tool"
            aria-label={t('voice.moreOptions')}
            onClick={(event) => {
              event.stopPropagation();
              onMenu(event);
            }}
          >
            <IconDots size={14} aria-hidden="true" />
          </button>
        </span>
      )}
      <span className="hv-call-tile-label">
        {screen && <IconScreenShare size={13} aria-hidden="true" />}
        {!screen && participant.audioMuted && <IconMicrophoneOff size={13} aria-label={t('voice.unmute')} />}
        <span className="hv-call-tile-name">{name}</span>
      </span>
    </div>
  );
}

/** A docked participant without a camera: the avatar, ringed while speaking. */
export function CallBubble({
  participant,
  names,
  onMenu,
}: {
  participant: StageParticipant;
  names: (userId: string) => MemberName;
  onMenu(event: MouseEvent): void;
}) {
  const { name, avatarUrl } = names(participant.userId);
  const { t } = useTranslation();
  return (
    <span
      className={classNames('hv-call-bubble', participant.speaking && 'hv-call-bubble-speaking')}
      title={participant.isLocal ? `${name} (${t('mobileNav.you')})` : name}
      data-testid="call-bubble"
      data-user={participant.userId}
      data-video="off"
      data-muted={participant.audioMuted ? 'yes' : 'no'}
      onContextMenu={(event) => {
        event.preventDefault();
        onMenu(event);
      }}
    >
      <Avatar name={name} userId={participant.userId} mxcUrl={avatarUrl} size="lg" />
      {participant.audioMuted && (
        <span className="hv-call-bubble-muted">
          <IconMicrophoneOff size={12} aria-hidden="true" />
        </span>
      )}
      {participant.handRaised && <span className="hv-call-bubble-hand">✋</span>}
      {participant.reaction && <span className="hv-call-bubble-reaction">{participant.reaction}</span>}
    </span>
  );
}
