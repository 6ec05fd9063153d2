/** The watch-together protocol of one call: the participants keep one shared video state by
 * exchanging small messages on the call's data channel. There is no server: each writer counts
 * up from the highest version it knows, and the greatest (version, writer) pair wins on every
 * side. */
import {
  WATCH_TOPIC,
  currentPosition,
  isNewer,
  isSamePair,
  parseWatchMessage,
  type VersionPair,
  type WatchState,
} from './watch_state';

const LEADER_INTERVAL_MS = 10_000;
const REQUEST_DELAY_MS = 1_500;
const SKEW_SAMPLES = 10;
const START_SOUND_WITHIN_S = 5;

export type WatchPatch = Partial<Pick<WatchState, 'playing' | 'position' | 'rate' | 'waitingFor'>>;

export interface WatchOperations {
  start(videoId: string): void;
  update(patch: WatchPatch): void;
  stop(): void;
}

interface ChannelParticipant {
  identity: string;
  userId: string;
  isLocal: boolean;
  connected: boolean;
}

/** The call's media connection, as far as the protocol uses it (the call controller). */
export interface WatchChannel {
  sendData(topic: string, value: unknown): Promise<void>;
  onData(listener: (topic: string, value: unknown, sender: string) => void): () => void;
  subscribe(listener: () => void): () => void;
  getSnapshot(): { phase: string; participants: ChannelParticipant[] };
}

export interface WatchSyncOptions {
  ownUserId: string;
  onChange(state: WatchState | null): void;
  playStartSound?: () => void;
  now?: () => number;
}

export interface WatchSync {
  operations: WatchOperations;
  state(): WatchState | null;
  dispose(): void;
}

export function watchTogetherSync(channel: WatchChannel, options: WatchSyncOptions): WatchSync {
  const now = options.now ?? Date.now;
  const own = options.ownUserId;
  let shared: WatchState | null = null;
  let last: VersionPair | null = null;
  let disposed = false;
  let requestTimer: ReturnType<typeof setTimeout> | null = null;
  let requestScheduled = false;
  const skews = new Map<string, number[]>();

  const send = (value: unknown) => {
    if (disposed) return;
    channel.sendData(WATCH_TOPIC, value).catch(() => {});
  };
  const sendState = (state: WatchState) => send({ t: 'state', state, sentAt: now() });
  const nextVersion = () => (last?.version ?? 0) + 1;

  const setShared = (next: WatchState | null) => {
    const before = shared;
    shared = next;
    if (next && next.videoId !== before?.videoId && currentPosition(next, now()) < START_SOUND_WITHIN_S) {
      options.playStartSound?.();
    }
    options.onChange(next);
  };

  const commit = (state: WatchState) => {
    last = { version: state.version, by: state.by };
    setShared(state);
    sendState(state);
  };

  const skewOf = (sender: string, sentAt: number): number => {
    const samples = skews.get(sender) ?? [];
    samples.push(now() - sentAt);
    if (samples.length > SKEW_SAMPLES) samples.shift();
    skews.set(sender, samples);
    return Math.min(...samples);
  };

  const receive = (topic: string, value: unknown, sender: string) => {
    if (disposed || topic !== WATCH_TOPIC) return;
    const message = parseWatchMessage(value);
    if (!message) return;
    if (message.t === 'request') {
      if (shared) sendState({ ...shared, position: currentPosition(shared, now()), at: now() });
      return;
    }
    if (message.t === 'stop') {
      const pair = { version: message.version, by: message.by };
      if (pair.version > 0 && !isNewer(pair, last)) return;
      last = pair.version === 0 ? { version: nextVersion(), by: own } : pair;
      setShared(null);
      return;
    }
    const state = { ...message.state, at: message.state.at + skewOf(sender, message.sentAt) };
    if (state.version === 0) {
      // An older client numbers nothing: the state takes the next number here, keeping its writer.
      state.version = nextVersion();
    } else if (!isNewer(state, last) && !isSamePair(state, last)) {
      return;
    }
    last = { version: state.version, by: state.by };
    setShared(state);
  };

  const connected = () =>
    channel
      .getSnapshot()
      .participants.filter((p) => p.connected)
      .sort((a, b) => (a.identity < b.identity ? -1 : a.identity > b.identity ? 1 : 0));

  const leaderTick = () => {
    if (!shared) return;
    const people = connected();
    const leader = people.find((p) => p.userId === shared!.startedBy) ?? people[0];
    if (!leader?.isLocal) return;
    const at = now();
    const waitingFor = shared.waitingFor;
    if (waitingFor && !people.some((p) => p.userId === waitingFor)) {
      commit({ ...shared, playing: true, waitingFor: null, position: currentPosition(shared, at), at, version: nextVersion(), by: own });
    } else {
      sendState({ ...shared, position: currentPosition(shared, at), at });
    }
  };
  const leaderTimer = setInterval(leaderTick, LEADER_INTERVAL_MS);

  // A newcomer asks once for the state, a moment after joining, unless it came on its own.
  const followPhase = () => {
    if (requestScheduled || channel.getSnapshot().phase !== 'joined') return;
    requestScheduled = true;
    requestTimer = setTimeout(() => {
      if (!shared) send({ t: 'request' });
    }, REQUEST_DELAY_MS);
  };
  const unsubscribe = channel.subscribe(followPhase);
  const removeListener = channel.onData(receive);
  followPhase();

  const operations: WatchOperations = {
    start(videoId) {
      commit({
        videoId,
        startedBy: own,
        playing: true,
        position: 0,
        at: now(),
        rate: 1,
        waitingFor: null,
        version: nextVersion(),
        by: own,
      });
    },
    update(patch) {
      if (!shared) return;
      const at = now();
      const waitingFor =
        patch.waitingFor !== undefined ? patch.waitingFor : patch.playing !== undefined ? null : shared.waitingFor;
      commit({
        ...shared,
        ...(patch.playing !== undefined ? { playing: patch.playing } : {}),
        ...(patch.rate !== undefined ? { rate: patch.rate } : {}),
        position: Math.max(0, patch.position ?? currentPosition(shared, at)),
        waitingFor,
        at,
        version: nextVersion(),
        by: own,
      });
    },
    stop() {
      last = { version: nextVersion(), by: own };
      setShared(null);
      send({ t: 'stop', sentAt: now(), version: last.version, by: own });
    },
  };

  return {
    operations,
    state: () => shared,
    dispose() {
      disposed = true;
      clearInterval(leaderTimer);
      if (requestTimer) clearTimeout(requestTimer);
      unsubscribe();
      removeListener();
      shared = null;
    },
  };
}
