import { describe, expect, it } from 'vitest';

import { PlayerState, PlayerSync, type SyncedPlayer } from './player_sync';
import type { WatchState } from './watch_state';
import type { WatchPatch } from './watch_together_sync';

const VIDEO = 'dQw4w9WgXcQ';
const ME = '@me:hs';

/** A player that stands where a test puts it and records what it is told to do. */
function fakePlayer(fields: Partial<{ time: number; state: number; videoId: string; rates: boolean; loaded: number | null; duration: number }> = {}) {
  const status = { time: 0, state: PlayerState.playing as number, videoId: VIDEO, rates: true, loaded: 1 as number | null, duration: 600, ...fields };
  const calls: string[] = [];
  const player: SyncedPlayer = {
    playVideo: () => calls.push('play'),
    pauseVideo: () => calls.push('pause'),
    seekTo: (seconds) => calls.push(`seek ${seconds}`),
    loadVideoById: (id, seconds) => calls.push(`load ${id} ${seconds}`),
    cueVideoById: (id, seconds) => calls.push(`cue ${id} ${seconds}`),
    setPlaybackRate: (rate) => calls.push(`rate ${rate}`),
    getCurrentTime: () => status.time,
    getDuration: () => status.duration,
    getPlayerState: () => status.state,
    getVideoData: () => ({ video_id: status.videoId }),
    getPlaybackRate: () => 1,
    getLoadedFraction: () => status.loaded,
    supportsRate: () => status.rates,
  };
  return { player, status, calls };
}

function setup(shared: Partial<WatchState>, player: Partial<Parameters<typeof fakePlayer>[0]> = {}) {
  let now = 100_000;
  const state: WatchState = { videoId: VIDEO, startedBy: '@a:hs', playing: true, position: 60, at: now, rate: 1, version: 1, by: '@a:hs', waitingFor: null, ...shared };
  const fake = fakePlayer({ time: 60, ...player });
  const updates: WatchPatch[] = [];
  const sync = new PlayerSync({ player: fake.player, ownUserId: ME, shared: () => state, update: (patch) => updates.push(patch), now: () => now });
  return { sync, state, updates, ...fake, advance: (ms: number) => (now += ms) };
}

describe('PlayerSync drift correction on each tick', () => {
  it.each([
    ['within the tolerance: nothing to correct', { time: 60.2 }, {}, []],
    ['2 s behind: plays faster', { time: 58 }, {}, ['rate 1.25']],
    ['2 s ahead: plays slower', { time: 62 }, {}, ['rate 0.75']],
    ['5 s off: seeks to the shared position', { time: 65 }, {}, ['seek 60']],
    ['2 s off without rate control: seeks', { time: 58, rates: false }, {}, ['seek 60']],
    ['1 s off without rate control: within the seek threshold', { time: 59, rates: false }, {}, []],
    ['2 s off at a shared rate of 1.5: seeks (no nudging off rate 1)', { time: 58 }, { rate: 1.5 }, ['rate 1.5', 'seek 60']],
    ['both paused, 1 s apart: seeks', { time: 61, state: PlayerState.paused }, { playing: false }, ['seek 60']],
    ['both paused within the tolerance: nothing', { time: 60.2, state: PlayerState.paused }, { playing: false }, []],
  ])('%s', (_name, player, shared, expected) => {
    const { sync, calls, updates } = setup(shared, player);
    sync.tick();
    expect(calls).toEqual(expected);
    expect(updates).toEqual([]);
  });

  it('returns to the shared rate once back in step', () => {
    const { sync, calls, status, advance } = setup({}, { time: 58 });
    sync.tick();
    advance(500);
    status.time = 60.4;
    sync.tick();
    expect(calls).toEqual(['rate 1.25', 'rate 1']);
  });
});

describe('PlayerSync and the user acting in the player', () => {
  it('a pause the user made is shared, one this code made is not', () => {
    const own = setup({ playing: true }, { time: 61 });
    own.status.state = PlayerState.paused;
    own.sync.onStateChange(PlayerState.paused);
    expect(own.updates).toEqual([{ playing: false, position: 61 }]);

    const remote = setup({ playing: false }, { time: 60 });
    remote.sync.apply();
    expect(remote.calls).toEqual(['pause']);
    remote.sync.onStateChange(PlayerState.paused);
    expect(remote.updates).toEqual([]);
  });

  it('a play the user pressed while everyone is paused is shared', () => {
    const { sync, updates } = setup({ playing: false }, { time: 42, state: PlayerState.paused });
    sync.onStateChange(PlayerState.paused);
    sync.onStateChange(PlayerState.playing);
    expect(updates).toEqual([{ playing: true, position: 42 }]);
  });

  it('a jump of the user while in step is shared as a seek; a seek of its own is not', () => {
    const { sync, status, updates, advance } = setup({ playing: false }, { time: 60, state: PlayerState.paused });
    sync.tick();
    advance(500);
    status.time = 200;
    sync.tick();
    expect(updates).toEqual([{ playing: false, position: 200 }]);

    // Someone else seeks to 90 s: the player follows, and that is not taken for the user's jump.
    const own = setup({ playing: false }, { time: 60, state: PlayerState.paused });
    own.sync.tick();
    own.state.position = 90;
    own.sync.apply();
    own.status.time = 90;
    own.advance(500);
    own.sync.tick();
    expect(own.calls).toEqual(['seek 90']);
    expect(own.updates).toEqual([]);
  });

  it('a rate the user chose is shared; the rates this code sets are not', () => {
    const { sync, updates } = setup({}, { time: 58 });
    sync.tick();
    sync.onRateChange(1.25);
    expect(updates).toEqual([]);
    const user = setup({}, { time: 60 });
    user.sync.onRateChange(1.5);
    expect(user.updates).toEqual([{ rate: 1.5, position: 60 }]);
  });

  it('the end of the video pauses everyone at its end', () => {
    const { sync, updates } = setup({}, { time: 600, state: PlayerState.ended });
    sync.onStateChange(PlayerState.ended);
    expect(updates).toEqual([{ playing: false, position: 600 }]);
  });
});

describe('PlayerSync for late joiners and stalls', () => {
  it('a late joiner loads the video at the shared position, or cues it while paused', () => {
    const playing = setup({ position: 30 }, { videoId: '', state: PlayerState.unstarted });
    playing.advance(4_000);
    playing.sync.apply();
    expect(playing.calls).toEqual([`load ${VIDEO} 34`]);
    const paused = setup({ playing: false, position: 30 }, { videoId: '', state: PlayerState.unstarted });
    paused.sync.apply();
    expect(paused.calls).toEqual([`cue ${VIDEO} 30`]);
  });

  it('a player that started away from the position seeks there', () => {
    const { sync, calls, updates } = setup({ position: 80 }, { time: 0, state: PlayerState.cued });
    sync.onStateChange(PlayerState.playing);
    expect(calls).toEqual(['seek 80']);
    expect(updates).toEqual([]);
  });

  it('a stall over 2 s makes everyone wait, and enough loaded resumes playback for all', () => {
    const { sync, status, updates, advance } = setup({}, { time: 61 });
    status.state = PlayerState.buffering;
    sync.onStateChange(PlayerState.buffering);
    advance(2_000);
    sync.tick();
    expect(updates).toEqual([]);
    advance(500);
    sync.tick();
    expect(updates).toEqual([{ playing: false, position: 61, waitingFor: ME }]);
  });

  it.each([
    ['4 s beyond the position loaded', 64.5 / 600, true],
    ['less than 4 s beyond loaded', 62 / 600, false],
    ['99 % loaded', 0.99, true],
    ['the loaded share unknown', null, true],
  ])('waiting for the user: %s', (_name, loaded, resumes) => {
    const { sync, updates } = setup({ playing: false, waitingFor: ME }, { time: 60, state: PlayerState.paused, loaded });
    sync.tick();
    expect(updates).toEqual(resumes ? [{ playing: true, position: 60, waitingFor: null }] : []);
  });
});
