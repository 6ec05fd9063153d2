/** The stage's one player of the shared video. It lives above the tiles and is laid over the
 * watch tile's placeholder every frame, so a change of layout moves it without reloading the
 * video. Over it: the waiting notice, the errors, and (outside compact tiles) who started it and
 * the buttons. */
import { useEffect, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';

import { classNames } from '../kit/class_names';
import { IconArrowsMaximize, IconExternalLink, IconPlayerStop, IconX } from '../kit/icons';
import { openPlayerBridge, type PlayerBridge, type PlayerErrorKind } from './player_bridge';
import { playerPageAddress } from './player_page';
import { PlayerSync, TICK_MS } from './player_sync';
import { currentPosition, watchLink } from './watch_state';
import { isOpened, useWatchTogether, watchTogether, type PlayerPlace } from './watch_together_store';

interface PlayerError {
  kind: PlayerErrorKind;
  videoId: string;
}

/** Places the layer over the placeholder, relative to the stage, cut to the placeholder's
 * clipping ancestor; hides it while there is no placeholder. */
function followPlace(layer: HTMLElement, place: PlayerPlace | null): void {
  const stage = layer.parentElement;
  if (!place || !stage || !place.element.isConnected) {
    layer.style.visibility = 'hidden';
    return;
  }
  const origin = stage.getBoundingClientRect();
  const box = place.element.getBoundingClientRect();
  layer.style.visibility = '';
  layer.style.left = `${box.left - origin.left}px`;
  layer.style.top = `${box.top - origin.top}px`;
  layer.style.width = `${box.width}px`;
  layer.style.height = `${box.height}px`;
  if (place.clip) {
    const clip = place.clip.getBoundingClientRect();
    const top = Math.max(0, clip.top - box.top);
    const left = Math.max(0, clip.left - box.left);
    const bottom = Math.max(0, box.bottom - clip.bottom);
    const right = Math.max(0, box.right - clip.right);
    layer.style.clipPath = `inset(${top}px ${right}px ${bottom}px ${left}px)`;
  } else {
    layer.style.clipPath = '';
  }
}

function usePlayer(host: React.RefObject<HTMLDivElement | null>, ownUserId: string) {
  const [error, setError] = useState<PlayerError | null>(null);
  const [player, setPlayer] = useState<PlayerBridge | null>(null);
  useEffect(() => {
    const element = host.current;
    const first = watchTogether.get().shared;
    if (!element || !first) return;
    let tick: ReturnType<typeof setInterval> | null = null;
    const sync: { current: PlayerSync | null } = { current: null };
    const bridge = openPlayerBridge(element, {
      videoId: first.videoId,
      autoplay: first.playing,
      start: currentPosition(first, Date.now()),
      playerPage: playerPageAddress(),
      onReady: () => {
        sync.current?.apply();
        tick ??= setInterval(() => sync.current?.tick(), TICK_MS);
      },
      onStateChange: (state) => sync.current?.onStateChange(state),
      onRateChange: (rate) => sync.current?.onRateChange(rate),
      onError: (kind) => setError({ kind, videoId: watchTogether.get().shared?.videoId ?? first.videoId }),
    });
    sync.current = new PlayerSync({
      player: bridge,
      ownUserId,
      shared: () => watchTogether.get().shared,
      update: (patch) => watchTogether.get().operations?.update(patch),
    });
    let lastShared = first;
    const unsubscribe = watchTogether.subscribe(() => {
      const shared = watchTogether.get().shared;
      if (!shared || shared === lastShared) return;
      lastShared = shared;
      if (tick) sync.current?.apply();
    });
    setPlayer(bridge);
    return () => {
      unsubscribe();
      if (tick) clearInterval(tick);
      bridge.destroy();
      setPlayer(null);
    };
  }, [host, ownUserId]);
  return { player, error };
}

export function WatchPlayerLayer({ names, ownUserId }: { names: (userId: string) => { name: string }; ownUserId: string }) {
  const view = useWatchTogether();
  return isOpened(view) ? <PlayerLayer names={names} ownUserId={ownUserId} /> : null;
}

function PlayerLayer({ names, ownUserId }: { names: (userId: string) => { name: string }; ownUserId: string }) {
  const { t } = useTranslation();
  const view = useWatchTogether();
  const layer = useRef<HTMLDivElement>(null);
  const host = useRef<HTMLDivElement>(null);
  const { player, error } = usePlayer(host, ownUserId);

  useEffect(() => {
    let frame = 0;
    const follow = () => {
      if (layer.current) followPlace(layer.current, watchTogether.get().place);
      frame = requestAnimationFrame(follow);
    };
    follow();
    return () => cancelAnimationFrame(frame);
  }, []);

  const shared = view.shared!;
  const place = view.place;
  const waiting = shared.waitingFor && shared.waitingFor !== ownUserId ? shared.waitingFor : null;
  const shownError = error && (error.kind === 'bridge' || error.videoId === shared.videoId) ? error.kind : null;
  const playerTime = () => player?.getCurrentTime() ?? currentPosition(shared, Date.now());
  const compact = !place || place.compact;

  return (
    <div ref={layer} className={classNames('hv-watch-layer', compact && 'hv-watch-layer-compact')} data-testid="watch-player">
      <div ref={host} className="hv-watch-host" />
      {waiting && (
        <div className="hv-watch-notice" role="status">
          {t('call.watchTogether.waitingFor', { name: names(waiting).name })}
        </div>
      )}
      {shownError && (
        <div className="hv-watch-error" role="alert">
          {t(shownError === 'bridge' ? 'call.watchTogether.playerUnavailable' : 'call.watchTogether.unavailable')}
        </div>
      )}
      {!compact && (
        <div className="hv-watch-bar">
          <span className="hv-watch-started">{t('call.watchTogether.startedBy', { name: names(shared.startedBy).name })}</span>
          <span className="hv-watch-tools">
            {!place?.focused && (
              <button type="button" className="hv-watch-tool" onClick={() => place?.select()} title={t('call.watchTogether.focus')}>
                <IconArrowsMaximize size={14} aria-hidden="true" />
                <span>{t('call.watchTogether.focus')}</span>
              </button>
            )}
            <a
              className="hv-watch-tool"
              href={watchLink(shared.videoId, playerTime())}
              target="_blank"
              rel="noopener noreferrer"
              onPointerDown={(event) => (event.currentTarget.href = watchLink(shared.videoId, playerTime()))}
            >
              <IconExternalLink size={14} aria-hidden="true" />
              <span>{t('call.watchTogether.openOnYouTube')}</span>
            </a>
            <button type="button" className="hv-watch-tool" onClick={() => watchTogether.close()} data-testid="watch-close">
              <IconX size={14} aria-hidden="true" />
              <span>{t('call.watchTogether.stopWatching')}</span>
            </button>
            <button
              type="button"
              className="hv-watch-tool hv-watch-tool-danger"
              onClick={() => view.operations?.stop()}
              data-testid="watch-stop"
            >
              <IconPlayerStop size={14} aria-hidden="true" />
              <span>{t('call.watchTogether.stop')}</span>
            </button>
          </span>
        </div>
      )}
    </div>
  );
}
