/** Keeps one player in step with the shared state: applies the shared play, pause, position and
 * rate to the player, tells the user's own actions in the player apart from the ones this code
 * made, turns those into updates of the shared state, closes small drifts by playing a little
 * faster or slower and large ones by seeking, and makes everyone wait while this player stalls. */
import { currentPosition, type WatchState } from './watch_state';
import type { WatchPatch } from './watch_together_sync';

export const PlayerState = { unstarted: -1, ended: 0, playing: 1, paused: 2, buffering: 3, cued: 5 } as const;

const IN_SYNC_S = 0.3;
const NUDGE_RANGE_S = 3;
const SEEK_THRESHOLD_S = 1.5;
const JUMP_TOLERANCE_S = 1.5;
const EXPECTATION_MS = 8_000;
const STALL_MS = 2_000;
const RESUME_MARGIN_S = 4;
const WAITING_PAUSE_MS = 8_000;
const NUDGE_BEHIND = 1.25;
const NUDGE_AHEAD = 0.75;
export const TICK_MS = 500;

/** The player, as the synchronisation drives it (the player bridge's object). */
export interface SyncedPlayer {
  playVideo(): void;
  pauseVideo(): void;
  seekTo(seconds: number): void;
  loadVideoById(videoId: string, seconds: number): void;
  cueVideoById(videoId: string, seconds: number): void;
  setPlaybackRate(rate: number): void;
  getCurrentTime(): number;
  getDuration(): number;
  getPlayerState(): number;
  getVideoData(): { video_id: string };
  getPlaybackRate(): number;
  getLoadedFraction(): number | null;
  supportsRate(): boolean;
}

interface Expectation {
  playing: boolean;
  seek: number | null;
  until: number;
}

interface Sample {
  time: number;
  at: number;
  inSync: boolean;
}

export interface PlayerSyncOptions {
  player: SyncedPlayer;
  ownUserId: string;
  shared(): WatchState | null;
  update(patch: WatchPatch): void;
  now?: () => number;
}

export class PlayerSync {
  private expectation: Expectation | null = null;
  private lastRateSet = 1;
  private bufferingSince: number | null = null;
  private lastWaitingUpdate = -Infinity;
  private previous: Sample | null = null;
  private previousState: number = PlayerState.unstarted;
  private readonly now: () => number;

  constructor(private readonly options: PlayerSyncOptions) {
    this.now = options.now ?? Date.now;
  }

  private get player() {
    return this.options.player;
  }

  private expect(playing: boolean, seek: number | null): void {
    this.expectation = { playing, seek, until: this.now() + EXPECTATION_MS };
    this.previous = null;
  }

  private setRate(rate: number): void {
    if (rate === this.lastRateSet) return;
    this.lastRateSet = rate;
    this.player.setPlaybackRate(rate);
  }

  private seek(playing: boolean, seconds: number): void {
    this.expect(playing, seconds);
    this.player.seekTo(seconds);
  }

  /** Brings the player to the shared state (on every change of it, and once the player is ready). */
  apply(): void {
    const state = this.options.shared();
    if (!state) return;
    const position = currentPosition(state, this.now());
    if (this.player.getVideoData().video_id !== state.videoId) {
      this.expect(state.playing, position);
      if (state.playing) this.player.loadVideoById(state.videoId, position);
      else this.player.cueVideoById(state.videoId, position);
      return;
    }
    const playerState = this.player.getPlayerState();
    const playerPlays = playerState === PlayerState.playing || playerState === PlayerState.buffering;
    const far = Math.abs(this.player.getCurrentTime() - position) > SEEK_THRESHOLD_S;
    if (far || playerPlays !== state.playing) this.expect(state.playing, far ? position : null);
    if (far) this.player.seekTo(position);
    if (state.playing && !playerPlays) this.player.playVideo();
    if (!state.playing && playerPlays) this.player.pauseVideo();
    this.setRate(state.rate);
  }

  /** A state change the player reported. */
  onStateChange(playerState: number): void {
    const from = this.previousState;
    this.previousState = playerState;
    if (playerState === PlayerState.buffering) {
      this.bufferingSince ??= this.now();
      return;
    }
    this.bufferingSince = null;
    const state = this.options.shared();
    if (!state) return;
    const time = this.player.getCurrentTime();
    const expected = this.pendingExpectation();
    if (playerState === PlayerState.playing) {
      if (expected?.playing) return;
      const position = currentPosition(state, this.now());
      if ((from === PlayerState.unstarted || from === PlayerState.cued) && Math.abs(time - position) > SEEK_THRESHOLD_S) {
        this.seek(state.playing, position);
        if (!state.playing) this.player.pauseVideo();
      } else if (!state.playing && !expected) {
        this.options.update({ playing: true, position: time });
      }
    } else if (playerState === PlayerState.paused) {
      if (expected && !expected.playing) return;
      if (state.playing && !expected) this.options.update({ playing: false, position: time });
    } else if (playerState === PlayerState.ended && state.playing) {
      this.options.update({ playing: false, position: this.player.getDuration() });
    }
  }

  /** A playback rate the player reported. */
  onRateChange(rate: number): void {
    const state = this.options.shared();
    if (!state || rate === this.lastRateSet || this.lastRateSet !== state.rate) return;
    this.lastRateSet = rate;
    this.options.update({ rate, position: this.player.getCurrentTime() });
  }

  private pendingExpectation(): Expectation | null {
    if (this.expectation && this.now() > this.expectation.until) this.expectation = null;
    return this.expectation;
  }

  private expectationFulfilled(expectation: Expectation, playerState: number): boolean {
    const wanted = expectation.playing ? PlayerState.playing : PlayerState.paused;
    if (playerState !== wanted) return false;
    return expectation.seek === null || Math.abs(this.player.getCurrentTime() - expectation.seek) <= JUMP_TOLERANCE_S;
  }

  /** The regular check, every half second once the player is ready. */
  tick(): void {
    const state = this.options.shared();
    if (!state) return;
    const now = this.now();
    const playerState = this.player.getPlayerState();
    const position = currentPosition(state, now);
    const buffering = playerState === PlayerState.buffering;

    if (
      state.playing &&
      !state.waitingFor &&
      this.bufferingSince !== null &&
      now - this.bufferingSince > STALL_MS &&
      now - this.lastWaitingUpdate > WAITING_PAUSE_MS
    ) {
      this.lastWaitingUpdate = now;
      this.options.update({ playing: false, position: this.player.getCurrentTime(), waitingFor: this.options.ownUserId });
      return;
    }
    if (state.waitingFor === this.options.ownUserId && !buffering && this.loadedEnough(position)) {
      this.options.update({ playing: true, position, waitingFor: null });
      return;
    }

    const expectation = this.pendingExpectation();
    if (expectation) {
      if (!this.expectationFulfilled(expectation, playerState)) return;
      this.expectation = null;
    }
    if (playerState !== PlayerState.playing && playerState !== PlayerState.paused) {
      this.previous = null;
      return;
    }

    const time = this.player.getCurrentTime();
    const playing = playerState === PlayerState.playing;
    const previous = this.previous;
    if (previous?.inSync) {
      const advance = playing ? ((now - previous.at) / 1000) * this.lastRateSet : 0;
      if (time < previous.time - JUMP_TOLERANCE_S || time > previous.time + advance + JUMP_TOLERANCE_S) {
        this.previous = { time, at: now, inSync: true };
        this.options.update({ playing: state.playing, position: time });
        return;
      }
    }

    const drift = time - position;
    const distance = Math.abs(drift);
    this.previous = { time, at: now, inSync: distance <= SEEK_THRESHOLD_S };
    if (state.playing && playing) {
      const nudging = this.player.supportsRate() && state.rate === 1;
      if (distance <= IN_SYNC_S) {
        this.setRate(state.rate);
      } else if (nudging && distance <= NUDGE_RANGE_S) {
        this.setRate(drift < 0 ? NUDGE_BEHIND : NUDGE_AHEAD);
      } else if (distance > NUDGE_RANGE_S || (!nudging && distance > SEEK_THRESHOLD_S)) {
        this.setRate(state.rate);
        this.seek(true, position);
      }
    } else if (!state.playing && !playing && distance > IN_SYNC_S) {
      this.seek(false, position);
    }
  }

  /** Whether enough is loaded to play on without stalling again at once. */
  private loadedEnough(position: number): boolean {
    const loaded = this.player.getLoadedFraction();
    const duration = this.player.getDuration();
    if (loaded === null || !duration) return true;
    return loaded >= 0.99 || loaded * duration >= position + RESUME_MARGIN_S;
  }
}
