import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { parseWatchMessage, videoIdFromLink, watchLink, WATCH_TOPIC, type WatchState } from './watch_state';
import { watchTogetherSync, type WatchChannel } from './watch_together_sync';

const VIDEO = 'dQw4w9WgXcQ';
const OTHER_VIDEO = 'aqz-KE-bpKQ';

interface Person {
  identity: string;
  userId: string;
  isLocal: boolean;
  connected: boolean;
}

/** A call's data channel between the participants of one test: what one side sends reaches every
 * other side's listeners (with the sender's identity), after the clock offset of the receiver. */
function makeCall() {
  const sides: { identity: string; listeners: Set<(topic: string, value: unknown, sender: string) => void> }[] = [];
  const sent: { from: string; value: unknown }[] = [];
  const held: (() => void)[] = [];
  let holding = false;
  let people: Person[] = [];
  let phase = 'joining';
  const phaseListeners = new Set<() => void>();
  const channel = (identity: string): WatchChannel => {
    const side = { identity, listeners: new Set<(topic: string, value: unknown, sender: string) => void>() };
    sides.push(side);
    return {
      sendData: async (topic, value) => {
        sent.push({ from: identity, value });
        // Through JSON, as on the wire.
        const copy = JSON.parse(JSON.stringify(value));
        const deliver = () => {
          for (const other of sides) if (other !== side) for (const listener of other.listeners) listener(topic, copy, identity);
        };
        if (holding) held.push(deliver);
        else deliver();
      },
      onData: (listener) => {
        side.listeners.add(listener);
        return () => side.listeners.delete(listener);
      },
      subscribe: (listener) => {
        phaseListeners.add(listener);
        return () => phaseListeners.delete(listener);
      },
      getSnapshot: () => ({ phase, participants: people.map((p) => ({ ...p, isLocal: p.identity === identity })) }),
    };
  };
  return {
    sent,
    channel,
    setPeople: (list: Person[]) => (people = list),
    /** Messages sent from now on cross each other: none arrives before `release`. */
    hold: () => (holding = true),
    release: () => {
      holding = false;
      for (const deliver of held.splice(0)) deliver();
    },
    join: () => {
      phase = 'joined';
      for (const listener of phaseListeners) listener();
    },
    /** A message as another client would put it on the wire. */
    deliver: (to: string, value: unknown, from = '@eve:hs:EVE') => {
      for (const side of sides) if (side.identity === to) for (const listener of side.listeners) listener(WATCH_TOPIC, value, from);
    },
  };
}

function side(call: ReturnType<typeof makeCall>, userId: string, device: string) {
  const changes: (WatchState | null)[] = [];
  const sound = vi.fn();
  const identity = `${userId}:${device}`;
  const sync = watchTogetherSync(call.channel(identity), {
    ownUserId: userId,
    onChange: (state) => changes.push(state),
    playStartSound: sound,
  });
  return { sync, changes, sound, identity };
}

const person = (userId: string, device: string): Person => ({ identity: `${userId}:${device}`, userId, isLocal: false, connected: true });

describe('watchTogetherSync', () => {
  beforeEach(() => {
    vi.useFakeTimers();
    vi.setSystemTime(1_000_000);
  });
  afterEach(() => vi.useRealTimers());

  it('shares a start with everyone and plays the start sound on both sides', () => {
    const call = makeCall();
    const a = side(call, '@a:hs', 'A');
    const b = side(call, '@b:hs', 'B');
    a.sync.operations.start(VIDEO);
    expect(b.sync.state()).toMatchObject({ videoId: VIDEO, startedBy: '@a:hs', playing: true, version: 1, by: '@a:hs' });
    expect(a.sound).toHaveBeenCalledTimes(1);
    expect(b.sound).toHaveBeenCalledTimes(1);
  });

  it('settles two plays with the same version on the greater user id, on both sides', () => {
    const call = makeCall();
    const a = side(call, '@a:hs', 'A');
    const b = side(call, '@b:hs', 'B');
    a.sync.operations.start(VIDEO);
    a.sync.operations.update({ playing: false });
    // Both press play before hearing of the other: both write version 3.
    call.hold();
    vi.advanceTimersByTime(1_000);
    a.sync.operations.update({ playing: true, position: 5 });
    b.sync.operations.update({ playing: true, position: 9 });
    call.release();
    for (const { sync } of [a, b]) expect(sync.state()).toMatchObject({ version: 3, by: '@b:hs', position: 9 });
  });

  it('renumbers a state without a version, ignores older versions, and reads the sender clock through its skew', () => {
    const call = makeCall();
    const a = side(call, '@a:hs', 'A');
    const base = { videoId: VIDEO, startedBy: '@old:hs', playing: false, position: 12, at: 0, rate: 1 };
    // The sender's clock runs 4 s behind: its sentAt and at are 4 s early.
    call.deliver(a.identity, { t: 'state', sentAt: Date.now() - 4_000, state: { ...base, at: Date.now() - 4_000 } });
    expect(a.sync.state()).toMatchObject({ version: 1, by: '@old:hs', position: 12, at: Date.now() });
    a.sync.operations.update({ position: 20 });
    expect(a.sync.state()).toMatchObject({ version: 2, position: 20 });
    call.deliver(a.identity, { t: 'state', sentAt: Date.now(), state: { ...base, version: 1, by: '@zz:hs' } });
    expect(a.sync.state()).toMatchObject({ version: 2, position: 20 });
  });

  it('applies a stop only when it is newer, and a versionless stop always', () => {
    const call = makeCall();
    const a = side(call, '@a:hs', 'A');
    a.sync.operations.start(VIDEO);
    a.sync.operations.update({ playing: false });
    call.deliver(a.identity, { t: 'stop', sentAt: Date.now(), version: 1, by: '@zz:hs' });
    expect(a.sync.state()).not.toBeNull();
    call.deliver(a.identity, { t: 'stop', sentAt: Date.now() });
    expect(a.sync.state()).toBeNull();
    // The own next write counts on from the stop's place.
    a.sync.operations.start(OTHER_VIDEO);
    expect(a.sync.state()).toMatchObject({ version: 4 });
  });

  it('a newcomer asks once after joining, and gets the state at its current position', () => {
    const call = makeCall();
    const a = side(call, '@a:hs', 'A');
    a.sync.operations.start(VIDEO);
    vi.advanceTimersByTime(7_000);
    const b = side(call, '@b:hs', 'B');
    call.join();
    vi.advanceTimersByTime(1_499);
    expect(b.sync.state()).toBeNull();
    vi.advanceTimersByTime(1);
    expect(call.sent.filter((m) => m.from === b.identity)).toEqual([{ from: b.identity, value: { t: 'request' } }]);
    expect(b.sync.state()).toMatchObject({ videoId: VIDEO, position: 8.5, at: Date.now(), version: 1 });
    // A late arrival does not play the start sound: the video is well under way.
    expect(b.sound).not.toHaveBeenCalled();
    call.join();
    vi.advanceTimersByTime(5_000);
    expect(call.sent.filter((m) => m.from === b.identity)).toHaveLength(1);
  });

  it('the leader resumes playback when the one everyone waits for has left, and only the leader', () => {
    const call = makeCall();
    const a = side(call, '@a:hs', 'A');
    const b = side(call, '@b:hs', 'B');
    const c = side(call, '@c:hs', 'C');
    call.setPeople([person('@a:hs', 'A'), person('@b:hs', 'B'), person('@c:hs', 'C')]);
    b.sync.operations.start(VIDEO);
    c.sync.operations.update({ playing: false, waitingFor: '@c:hs' });
    vi.advanceTimersByTime(10_000);
    expect(a.sync.state()).toMatchObject({ playing: false, waitingFor: '@c:hs' });

    // C leaves; B started the video, so B leads (not A, the first by identity).
    call.setPeople([person('@a:hs', 'A'), person('@b:hs', 'B')]);
    const before = call.sent.length;
    vi.advanceTimersByTime(10_000);
    expect(call.sent.slice(before).map((m) => m.from)).toEqual([b.identity]);
    expect(a.sync.state()).toMatchObject({ playing: true, waitingFor: null, by: '@b:hs' });
  });

  it('when the one who started the video leaves, the first by identity answers for everyone', () => {
    const call = makeCall();
    const a = side(call, '@a:hs', 'A');
    const b = side(call, '@b:hs', 'B');
    const c = side(call, '@c:hs', 'C');
    call.setPeople([person('@b:hs', 'B'), person('@c:hs', 'C')]);
    a.sync.operations.start(VIDEO);
    const before = call.sent.length;
    vi.advanceTimersByTime(10_000);
    expect(call.sent.slice(before)).toEqual([
      { from: b.identity, value: { t: 'state', sentAt: Date.now(), state: expect.objectContaining({ position: 10, at: Date.now() }) } },
    ]);
    expect(c.sync.state()).toMatchObject({ position: 10, at: Date.now() });
  });

  it('drops messages of other topics and stops listening once disposed', () => {
    const call = makeCall();
    const a = side(call, '@a:hs', 'A');
    const channel = call.channel('@x:hs:X');
    void channel.sendData('org.halvorsine.stream-watch', { t: 'state', sentAt: 1, state: { videoId: VIDEO } });
    a.sync.dispose();
    call.deliver(a.identity, { t: 'state', sentAt: Date.now(), state: { videoId: VIDEO, startedBy: '@x:hs', playing: true, position: 0, at: 0 } });
    expect(a.changes).toEqual([]);
  });
});

describe('parseWatchMessage', () => {
  const state = { videoId: VIDEO, startedBy: '@a:hs', playing: true, position: 3, at: 10 };
  it.each([
    ['not an object', 'state', null],
    ['an array', [], null],
    ['an unknown type', { t: 'seek', sentAt: 1 }, null],
    ['a stop without sentAt', { t: 'stop' }, null],
    ['a state with a 12-character id', { t: 'state', sentAt: 1, state: { ...state, videoId: `${VIDEO}x` } }, null],
    ['a state with an infinite position', { t: 'state', sentAt: 1, state: { ...state, position: Infinity } }, null],
    ['a state without playing', { t: 'state', sentAt: 1, state: { ...state, playing: 'yes' } }, null],
    ['a request', { t: 'request', extra: 1 }, { t: 'request' }],
    ['a bare stop', { t: 'stop', sentAt: 5 }, { t: 'stop', sentAt: 5, version: 0, by: '' }],
    [
      'a state with defaults filled in, a negative position raised and an out-of-range rate reset',
      { t: 'state', sentAt: 1, state: { ...state, position: -4, rate: 3 } },
      { t: 'state', sentAt: 1, state: { ...state, position: 0, rate: 1, version: 0, by: '@a:hs', waitingFor: null } },
    ],
  ])('%s', (_name, value, expected) => {
    expect(parseWatchMessage(value)).toEqual(expected);
  });
});

describe('videoIdFromLink and watchLink', () => {
  it.each([
    [VIDEO, VIDEO],
    [`  https://www.youtube.com/watch?v=${VIDEO}&t=42s `, VIDEO],
    [`youtube.com/watch?v=${VIDEO}`, VIDEO],
    [`https://m.youtube.com/watch?v=${VIDEO}`, VIDEO],
    [`https://music.youtube.com/watch?v=${VIDEO}`, VIDEO],
    [`https://youtu.be/${VIDEO}?si=abc`, VIDEO],
    [`https://www.youtube-nocookie.com/embed/${VIDEO}`, VIDEO],
    [`https://www.youtube.com/shorts/${VIDEO}`, VIDEO],
    [`https://www.youtube.com/live/${VIDEO}`, VIDEO],
    [`https://www.youtube.com/watch?v=${VIDEO}x`, null],
    [`https://example.com/watch?v=${VIDEO}`, null],
    [`https://notyoutube.com/watch?v=${VIDEO}`, null],
    [`https://www.youtube.com/channel/${VIDEO}`, null],
    ['http://[bad', null],
    ['', null],
  ])('%s → %s', (link, expected) => {
    expect(videoIdFromLink(link)).toBe(expected);
  });

  it('adds the whole second only from one second on', () => {
    expect(watchLink(VIDEO, 0.9)).toBe(`https://www.youtube.com/watch?v=${VIDEO}`);
    expect(watchLink(VIDEO, 61.7)).toBe(`https://www.youtube.com/watch?v=${VIDEO}&t=61s`);
  });
});
