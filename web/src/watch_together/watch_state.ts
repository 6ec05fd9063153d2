/** The shared state of a video watched together in a call, the messages that carry it between
 * the participants, and the YouTube addresses it is read from and leads to. */

export const WATCH_TOPIC = 'org.halvorsine.watch';

/** What everyone in the call watches: the newest version wins everywhere. */
export interface WatchState {
  videoId: string;
  startedBy: string;
  playing: boolean;
  /** Seconds into the video at the local clock's `at` (milliseconds). */
  position: number;
  at: number;
  rate: number;
  version: number;
  /** The writer of this version. */
  by: string;
  /** The user everyone waits for while their player loads, or null. */
  waitingFor: string | null;
}

export type WatchMessage =
  | { t: 'request' }
  | { t: 'stop'; sentAt: number; version: number; by: string }
  | { t: 'state'; sentAt: number; state: WatchState };

export interface VersionPair {
  version: number;
  by: string;
}

const VIDEO_ID = /^[A-Za-z0-9_-]{11}$/;
export const MIN_RATE = 0.25;
export const MAX_RATE = 2;

export function isVideoId(text: unknown): text is string {
  return typeof text === 'string' && VIDEO_ID.test(text);
}

/** Where the video stands at the local time `now`. */
export function currentPosition(state: WatchState, now: number): number {
  if (!state.playing) return state.position;
  return Math.max(0, state.position + ((now - state.at) / 1000) * state.rate);
}

/** Whether `pair` comes after `last` (no last pair: always). Equal pairs are the same, not newer. */
export function isNewer(pair: VersionPair, last: VersionPair | null): boolean {
  if (!last) return true;
  if (pair.version !== last.version) return pair.version > last.version;
  return pair.by > last.by;
}

export function isSamePair(pair: VersionPair, last: VersionPair | null): boolean {
  return !!last && pair.version === last.version && pair.by === last.by;
}

const isObject = (value: unknown): value is Record<string, unknown> =>
  typeof value === 'object' && value !== null && !Array.isArray(value);
const isNumber = (value: unknown): value is number => typeof value === 'number' && !Number.isNaN(value);
const versionOf = (value: unknown) => (typeof value === 'number' && Number.isInteger(value) && value >= 0 ? value : 0);

function stateOf(value: unknown): WatchState | null {
  if (!isObject(value)) return null;
  const { videoId, startedBy, playing, position, at, rate, version, by, waitingFor } = value;
  if (!isVideoId(videoId) || typeof startedBy !== 'string' || typeof playing !== 'boolean') return null;
  if (!isNumber(position) || !Number.isFinite(position) || !isNumber(at)) return null;
  return {
    videoId,
    startedBy,
    playing,
    position: Math.max(0, position),
    at,
    rate: isNumber(rate) && rate >= MIN_RATE && rate <= MAX_RATE ? rate : 1,
    version: versionOf(version),
    by: typeof by === 'string' ? by : startedBy,
    waitingFor: typeof waitingFor === 'string' ? waitingFor : null,
  };
}

/** A received message in its checked form, or null for anything this client cannot use: peers
 * are other people's clients, so nothing in a message is taken on trust. */
export function parseWatchMessage(value: unknown): WatchMessage | null {
  if (!isObject(value)) return null;
  if (value.t === 'request') return { t: 'request' };
  if (!isNumber(value.sentAt)) return null;
  if (value.t === 'stop') {
    return { t: 'stop', sentAt: value.sentAt, version: versionOf(value.version), by: typeof value.by === 'string' ? value.by : '' };
  }
  if (value.t === 'state') {
    const state = stateOf(value.state);
    return state ? { t: 'state', sentAt: value.sentAt, state } : null;
  }
  return null;
}

const SHORT_HOST = 'youtu.be';
const MAIN_HOSTS = new Set(['youtube.com', 'youtube-nocookie.com']);
const PATH_PREFIXES = new Set(['embed', 'shorts', 'live', 'v']);

/** The video id in a YouTube link (or a bare id), or null when the text names no video. */
export function videoIdFromLink(text: string): string | null {
  const trimmed = text.trim();
  if (isVideoId(trimmed)) return trimmed;
  let url: URL;
  try {
    url = new URL(/^http/i.test(trimmed) ? trimmed : `https://${trimmed}`);
  } catch {
    return null;
  }
  const host = url.hostname.toLowerCase().replace(/^(www|m|music)\./, '');
  const segments = url.pathname.split('/').filter(Boolean);
  let id: string | null | undefined = null;
  if (host === SHORT_HOST) id = segments[0];
  else if (MAIN_HOSTS.has(host)) {
    id = url.searchParams.get('v') ?? (PATH_PREFIXES.has(segments[0] ?? '') ? segments[1] : null);
  }
  return isVideoId(id) ? id : null;
}

/** The video's page on YouTube, at a whole second when at least one second in. */
export function watchLink(videoId: string, seconds: number): string {
  const whole = Math.floor(seconds);
  return `https://www.youtube.com/watch?v=${encodeURIComponent(videoId)}${whole >= 1 ? `&t=${whole}s` : ''}`;
}
