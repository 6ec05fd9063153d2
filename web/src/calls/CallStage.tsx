/** The call stage: the participants' tiles in a grid, a spotlight or the docked row, the
 * ringing view while the other person is being called, and the reaction panel. */
import { useEffect, useMemo, useRef, useState, type MouseEvent } from 'react';
import { useTranslation } from 'react-i18next';

import { useMembers } from '../hooks/core_queries';
import { Avatar } from '../kit/Avatar';
import { anchorAt, useContextMenu, type MenuItem } from '../kit';
import { classNames } from '../kit/class_names';
import { writeValue, readValue } from '../settings/local_value';
import { isOpened, useWatchTogether, WATCH_TILE_KEY, WatchPlayerLayer, WatchTile } from '../watch_together';
import { useCallManager, useCallSnapshot, useCallState } from './call_context';
import { CALL_USER_AUDIO_KEY, type EffectivePresentation, type UserAudio } from './call_manager';
import type { StageParticipant } from './call_types';
import { CallBubble, CallTile } from './CallTile';
import { bestGrid, TILE_GAP } from './grid_layout';
import { memberNames } from './member_names';
import { ReactionPanel } from './ReactionPanel';
import { VolumeSlider } from './VolumeSlider';

interface StageTile {
  key: string;
  participant: StageParticipant;
  screen: boolean;
}

function tilesOf(participants: StageParticipant[], showNonVideo: boolean): StageTile[] {
  const cameras = participants
    .filter((p) => showNonVideo || p.camera)
    .map((p) => ({ key: p.identity, participant: p, screen: false }));
  const screens = participants
    .filter((p) => p.screenShared)
    .map((p) => ({ key: `${p.identity}:screen`, participant: p, screen: true }));
  return [...cameras, ...screens];
}

/** The laid-out size of the stage's area, kept up to date while it changes. */
function useAreaSize(area: React.RefObject<HTMLDivElement | null>) {
  const [size, setSize] = useState({ width: 0, height: 0 });
  useEffect(() => {
    const element = area.current;
    if (!element) return;
    // The tiles fit inside the padding: the client size would count it as room for them.
    const measure = () => {
      const style = getComputedStyle(element);
      const across = parseFloat(style.paddingLeft) + parseFloat(style.paddingRight) || 0;
      const down = parseFloat(style.paddingTop) + parseFloat(style.paddingBottom) || 0;
      setSize({ width: element.clientWidth - across, height: element.clientHeight - down });
    };
    measure();
    const observer = new ResizeObserver(measure);
    observer.observe(element);
    return () => observer.disconnect();
  }, [area]);
  return size;
}

function focusOf(tiles: StageTile[], selected: string | null): StageTile | null {
  return (
    tiles.find((tile) => tile.key === selected) ??
    tiles.find((tile) => tile.screen) ??
    tiles.find((tile) => !tile.participant.isLocal && tile.participant.speaking) ??
    tiles.find((tile) => !tile.participant.isLocal) ??
    tiles[0] ??
    null
  );
}

/** Keeps a user's playback choice, dropping the entry when it is back to the defaults. */
function storeUserAudio(userId: string, change: UserAudio) {
  const all = readValue<Record<string, UserAudio>>(CALL_USER_AUDIO_KEY, {});
  const next = { volume: 1, muted: false, streamVolume: 1, ...all[userId], ...change };
  if (next.volume === 1 && !next.muted && next.streamVolume === 1) delete all[userId];
  else all[userId] = next;
  writeValue(CALL_USER_AUDIO_KEY, all);
}

export function CallStage({ presentation, roomId }: { presentation: EffectivePresentation; roomId: string }) {
  const { t } = useTranslation();
  const manager = useCallManager()!;
  const state = useCallState();
  const snapshot = useCallSnapshot();
  const menu = useContextMenu();
  const members = useMembers(roomId).data;
  const names = useMemo(() => memberNames(members ?? []), [members]);
  const [selected, setSelected] = useState<string | null>(null);
  const area = useRef<HTMLDivElement>(null);
  const { width, height } = useAreaSize(area);

  const watchView = useWatchTogether();
  const watchShown = !!watchView.shared && !!watchView.operations;
  const watchOpened = isOpened(watchView);
  const participants = snapshot?.participants ?? [];
  const anyVideo = participants.some((p) => p.camera || p.screenShared);
  useEffect(() => {
    if (!anyVideo && !watchShown && !manager.showNonVideo) {
      manager.showNonVideo = true;
      manager.touch();
    }
  }, [anyVideo, watchShown, manager]);
  // Opening the shared video brings its tile into the spotlight.
  useEffect(() => {
    if (!watchOpened) return;
    setSelected(WATCH_TILE_KEY);
    manager.setSpotlight(true);
  }, [watchOpened, manager]);
  const tiles = tilesOf(participants, manager.showNonVideo || !anyVideo);
  const watchFocused = watchShown && (selected === WATCH_TILE_KEY || tiles.length === 0);
  const focus = watchFocused ? null : focusOf(tiles, selected);
  const focusKey = watchFocused ? WATCH_TILE_KEY : focus?.key;
  const controller = manager.getController();

  const selectKey = (key: string) => {
    if (state.isSpotlight && focusKey === key) {
      setSelected(null);
      manager.setSpotlight(false);
    } else {
      setSelected(key);
      manager.setSpotlight(true);
    }
  };
  const select = (tile: StageTile) => selectKey(tile.key);
  const watchTile = (compact: boolean, style?: React.CSSProperties) =>
    watchShown && (
      <WatchTile
        key={WATCH_TILE_KEY}
        names={names}
        focused={watchFocused && state.isSpotlight}
        compact={compact}
        style={style}
        onSelect={() => selectKey(WATCH_TILE_KEY)}
      />
    );
  const watch = (tile: StageTile) => {
    controller?.setWatchingScreen(tile.participant.identity, true);
    setSelected(tile.key);
    manager.setSpotlight(true);
  };
  const openMenu = (tile: StageTile, event: MouseEvent) => {
    const { participant } = tile;
    const name = names(participant.userId).name;
    const items: MenuItem[] = [{ label: tile.screen ? t('call.screenShareOf', { name }) : name, disabled: true }];
    if (tile.screen) {
      if (participant.isLocal) {
        items.push({
          label: t('call.showOwnScreen') + (manager.showOwnScreen ? ' ✓' : ''),
          onClick: () => {
            manager.showOwnScreen = !manager.showOwnScreen;
            manager.touch();
          },
        });
      } else if (participant.watchingScreen) {
        if (participant.screenAudio) {
          items.push({
            keepOpen: true,
            label: (
              <VolumeSlider
                label={t('call.streamVolume')}
                value={participant.streamVolume}
                onChange={(volume) => {
                  controller?.setStreamVolume(participant.userId, volume);
                  storeUserAudio(participant.userId, { streamVolume: volume });
                }}
              />
            ),
          });
        }
        items.push({
          label: t('call.stopWatching'),
          onClick: () => controller?.setWatchingScreen(participant.identity, false),
        });
      }
    } else if (!participant.isLocal) {
      items.push({
        label: t('call.muteForMe') + (participant.locallyMuted ? ' ✓' : ''),
        onClick: () => {
          controller?.setUserMuted(participant.userId, !participant.locallyMuted);
          storeUserAudio(participant.userId, { muted: !participant.locallyMuted });
        },
      });
      items.push({
        keepOpen: true,
        disabled: participant.locallyMuted,
        label: (
          <VolumeSlider
            label={t('call.userVolume')}
            value={participant.volume}
            disabled={participant.locallyMuted}
            onChange={(volume) => {
              controller?.setUserVolume(participant.userId, volume);
              storeUserAudio(participant.userId, { volume });
            }}
          />
        ),
      });
      if (participant.cameraShared) {
        items.push({
          label: t(participant.cameraHidden ? 'call.showVideo' : 'call.hideVideo'),
          onClick: () => controller?.setCameraHidden(participant.identity, !participant.cameraHidden),
        });
      }
    }
    menu.open(items, anchorAt(event.clientX, event.clientY));
  };

  const other = participants.find((p) => !p.isLocal);
  const ringing = snapshot?.ring && !participants.some((p) => !p.isLocal && p.connected);
  const tileProps = (tile: StageTile) => ({
    participant: tile.participant,
    screen: tile.screen,
    names,
    focused: focusKey === tile.key && state.isSpotlight,
    showOwnScreen: manager.showOwnScreen,
    onSelect: () => select(tile),
    onWatch: () => watch(tile),
    onMenu: (event: MouseEvent) => openMenu(tile, event),
  });

  let body;
  if (ringing && snapshot) {
    body = <RingingView ring={snapshot.ring!} roomId={roomId} otherUserId={other?.userId ?? null} popOut={presentation === 'tile'} names={names} />;
  } else if (tiles.length === 0 && !watchShown) {
    body = <div className="hv-call-stage-status">{t('voice.statusConnecting')}</div>;
  } else if (presentation === 'docked') {
    body = (
      <div className="hv-call-docked-row">
        {watchTile(true)}
        {participants.map((participant) =>
          participant.camera ? (
            <CallTile key={participant.identity} {...tileProps({ key: participant.identity, participant, screen: false })} compact />
          ) : (
            <CallBubble
              key={participant.identity}
              participant={participant}
              names={names}
              onMenu={(event) => openMenu({ key: participant.identity, participant, screen: false }, event)}
            />
          ),
        )}
        {tiles.filter((tile) => tile.screen).map((tile) => <CallTile key={tile.key} {...tileProps(tile)} compact />)}
      </div>
    );
  } else if ((presentation === 'tile' || state.isSpotlight) && (focus || watchFocused)) {
    const rest = tiles.filter((tile) => tile.key !== focus?.key);
    body = (
      <div className="hv-call-spotlight" data-testid="call-spotlight">
        <div className="hv-call-spotlight-main">{focus ? <CallTile {...tileProps(focus)} /> : watchTile(false)}</div>
        {presentation !== 'tile' && (rest.length > 0 || focus) && (
          <div className="hv-call-spotlight-strip">
            {focus && watchTile(true)}
            {rest.map((tile) => <CallTile key={tile.key} {...tileProps(tile)} compact />)}
          </div>
        )}
      </div>
    );
  } else {
    const fit = bestGrid(tiles.length + (watchShown ? 1 : 0), width, height);
    const tileSize = { width: fit.tileWidth, height: (fit.tileWidth * 9) / 16 };
    body = (
      <div className="hv-call-grid" data-testid="call-grid" style={{ maxWidth: fit.maxWidth, gap: TILE_GAP }}>
        {watchTile(false, tileSize)}
        {tiles.map((tile) => (
          <CallTile key={tile.key} {...tileProps(tile)} style={tileSize} />
        ))}
      </div>
    );
  }

  return (
    <div className={classNames('hv-call-stage', `hv-call-stage-${presentation}`)} data-testid="call-stage">
      <div className="hv-call-stage-area" ref={area}>
        {body}
      </div>
      {watchShown && !ringing && <WatchPlayerLayer names={names} ownUserId={manager.ownUser()} />}
      {manager.reactionsOpen && presentation !== 'tile' && <ReactionPanel onClose={manager.openReactions} />}
    </div>
  );
}

function RingingView({
  ring,
  roomId,
  otherUserId,
  popOut,
  names,
}: {
  ring: 'ringing' | 'declined' | 'unanswered';
  roomId: string;
  otherUserId: string | null;
  popOut: boolean;
  names: (userId: string) => { name: string; avatarUrl: string | null };
}) {
  const { t } = useTranslation();
  const manager = useCallManager()!;
  const members = useMembers(roomId).data ?? [];
  const ownUserId = manager.ownUser();
  const otherId = otherUserId ?? members.find((m) => m.userId !== ownUserId && !m.isInvite)?.userId ?? members.find((m) => m.userId !== ownUserId)?.userId ?? '';
  const other = names(otherId);
  const own = names(ownUserId);
  const text =
    ring === 'ringing'
      ? t('call.calling', { name: other.name })
      : ring === 'declined'
        ? t('call.declined', { name: other.name })
        : t('call.noAnswer');
  return (
    <div className="hv-call-ringing" data-testid="call-ringing">
      <div className="hv-call-ringing-avatars">
        {!popOut && <Avatar name={own.name} userId={ownUserId} mxcUrl={own.avatarUrl} size="xl" />}
        <span className={classNames('hv-call-ringing-other', ring === 'ringing' && 'hv-call-ringing-pulse')}>
          <Avatar name={other.name} userId={otherId} mxcUrl={other.avatarUrl} size="xl" />
        </span>
      </div>
      <p className="hv-call-ringing-text">{text}</p>
      {ring !== 'ringing' && !popOut && (
        <button type="button" className="hv-call-pill" onClick={() => void manager.getController()?.ringAgain()}>
          {t('call.ringAgain')}
        </button>
      )}
    </div>
  );
}
