/** The page's side of the YouTube player: a frame with the player page, driven by messages.
 *
 * The player page loads YouTube's script, which must never run with the application's rights
 * (its storage, the decrypted media, the desktop bridge). The frame is therefore sandboxed
 * without `allow-same-origin`: its document has an opaque origin of its own. Only messages from
 * that frame's window are read, and the player page in turn reads only messages from its parent. */
import { PlayerState, type SyncedPlayer } from './player_sync';

export const PLAYER_TAG = 'halvorsine-youtube';
export const PLAYER_PAGE_PATH = '/youtube-player.html';
const LOAD_TIMEOUT_MS = 10_000;
/** A sandboxed document's origin, as its messages carry it. */
const OPAQUE_ORIGIN = 'null';
const FRAME_SANDBOX = 'allow-scripts allow-presentation allow-popups allow-popups-to-escape-sandbox';
const FRAME_ALLOW = 'autoplay; encrypted-media; picture-in-picture; fullscreen';

export type PlayerErrorKind = 'bridge' | 'video';

export interface PlayerBridgeOptions {
  videoId: string;
  autoplay: boolean;
  start: number;
  onReady?: () => void;
  onStateChange?: (state: number) => void;
  onRateChange?: (rate: number) => void;
  onError?: (kind: PlayerErrorKind) => void;
  /** The address of the player page; the page's own copy unless a test gives another. */
  playerPage?: string;
}

export interface PlayerBridge extends SyncedPlayer {
  destroy(): void;
  /** The frame, for tests and for the view's layout. */
  readonly frame: HTMLIFrameElement;
}

interface LocalStatus {
  time: number;
  state: number;
  duration: number;
  videoId: string;
  rate: number;
  loaded: number | null;
  rateReported: boolean;
}

const isObject = (value: unknown): value is Record<string, unknown> => typeof value === 'object' && value !== null;
const finite = (value: unknown): value is number => typeof value === 'number' && Number.isFinite(value);

/** Copies the fields of a status report that carry a usable value. */
function copyStatus(local: LocalStatus, report: Record<string, unknown>): void {
  if (finite(report.time)) local.time = report.time;
  if (finite(report.state)) local.state = report.state;
  if (finite(report.duration)) local.duration = report.duration;
  if (typeof report.videoId === 'string') local.videoId = report.videoId;
  if (finite(report.rate)) {
    local.rate = report.rate;
    local.rateReported = true;
  }
  if ('loaded' in report) local.loaded = finite(report.loaded) ? report.loaded : null;
}

export function openPlayerBridge(container: HTMLElement, options: PlayerBridgeOptions): PlayerBridge {
  const frame = document.createElement('iframe');
  frame.setAttribute('sandbox', FRAME_SANDBOX);
  frame.allow = FRAME_ALLOW;
  frame.title = 'YouTube';
  frame.className = 'hv-watch-frame';
  frame.style.visibility = 'hidden';
  frame.src = options.playerPage ?? PLAYER_PAGE_PATH;
  const local: LocalStatus = {
    time: options.start,
    state: PlayerState.unstarted,
    duration: 0,
    videoId: options.videoId,
    rate: 1,
    loaded: null,
    rateReported: false,
  };
  let destroyed = false;

  const send = (type: string, fields: Record<string, unknown> = {}) => {
    // An opaque origin cannot be named as the target; the frame's window is the address, and
    // the commands carry nothing private.
    frame.contentWindow?.postMessage({ ...fields, type, target: PLAYER_TAG }, '*');
  };

  const timeout = setTimeout(() => options.onError?.('bridge'), LOAD_TIMEOUT_MS);

  const onMessage = (event: MessageEvent) => {
    if (destroyed || event.source !== frame.contentWindow || event.origin !== OPAQUE_ORIGIN) return;
    const data: unknown = event.data;
    if (!isObject(data) || data.source !== PLAYER_TAG) return;
    switch (data.type) {
      case 'loaded':
        clearTimeout(timeout);
        frame.style.visibility = '';
        send('init', { videoId: local.videoId, autoplay: options.autoplay, start: options.start });
        break;
      case 'ready':
        options.onReady?.();
        break;
      case 'status':
        copyStatus(local, data);
        break;
      case 'rate':
        if (finite(data.rate)) {
          local.rate = data.rate;
          local.rateReported = true;
          options.onRateChange?.(data.rate);
        }
        break;
      case 'state':
        if (finite(data.state)) {
          local.state = data.state;
          options.onStateChange?.(data.state);
        }
        break;
      case 'error':
        // -1: YouTube's player script itself did not load, which is no fault of the video.
        options.onError?.(data.code === -1 ? 'bridge' : 'video');
        break;
    }
  };
  window.addEventListener('message', onMessage);
  container.appendChild(frame);

  return {
    frame,
    playVideo: () => send('play'),
    pauseVideo: () => send('pause'),
    seekTo(seconds) {
      local.time = seconds;
      send('seek', { seconds });
    },
    loadVideoById(videoId, seconds) {
      local.videoId = videoId;
      local.time = seconds;
      send('load', { videoId, seconds });
    },
    cueVideoById(videoId, seconds) {
      local.videoId = videoId;
      local.time = seconds;
      send('cue', { videoId, seconds });
    },
    setPlaybackRate: (rate) => send('rate', { rate }),
    getCurrentTime: () => local.time,
    getDuration: () => local.duration,
    getPlayerState: () => local.state,
    getVideoData: () => ({ video_id: local.videoId }),
    getPlaybackRate: () => local.rate,
    getLoadedFraction: () => local.loaded,
    supportsRate: () => local.rateReported,
    destroy() {
      destroyed = true;
      clearTimeout(timeout);
      window.removeEventListener('message', onMessage);
      frame.remove();
    },
  };
}
