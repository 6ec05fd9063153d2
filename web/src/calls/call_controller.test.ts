// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ConnectionState, Track } from 'livekit-client';

import { CallController, NO_SFU_TEXT } from './call_controller';
import type { CallClientLike, CallEvent, CallMember, CallSessionLike, JoinOptions } from './call_types';
import type { MediaRoomMaker } from './media_room';

/** A media room as far as the controller touches it: listeners, participants, the local
 * participant's switches. */
class FakeRoom {
  handlers = new Map<string, ((...args: unknown[]) => void)[]>();
  remoteParticipants = new Map<string, FakeParticipant>();
  connectedTo: string | null = null;
  disconnected = false;
  localParticipant = {
    identity: '@me:x:OWN',
    isMicrophoneEnabled: false,
    isCameraEnabled: false,
    isScreenShareEnabled: false,
    isSpeaking: false,
    setMicrophoneEnabled: vi.fn(async (on: boolean) => {
      this.localParticipant.isMicrophoneEnabled = on;
    }),
    setCameraEnabled: vi.fn(async (on: boolean) => {
      this.localParticipant.isCameraEnabled = on;
    }),
    setScreenShareEnabled: vi.fn(async () => {}),
    publishTrack: vi.fn(async () => ({})),
    unpublishTrack: vi.fn(async () => undefined),
    getTrackPublication: () => undefined,
    publishData: vi.fn(async () => {}),
  };
  constructor(readonly failConnect = false) {}
  on(event: string, handler: (...args: unknown[]) => void) {
    this.handlers.set(event, [...(this.handlers.get(event) ?? []), handler]);
    return this;
  }
  emit(event: string, ...args: unknown[]) {
    for (const handler of this.handlers.get(event) ?? []) handler(...args);
  }
  async connect(url: string) {
    if (this.failConnect) throw new Error('could not connect');
    this.connectedTo = url;
  }
  async disconnect() {
    this.disconnected = true;
  }
  async setE2EEEnabled() {}
  async switchActiveDevice() {
    return true;
  }
  getActiveDevice() {
    return undefined;
  }
  async startAudio() {}
}

class FakeParticipant {
  isSpeaking = false;
  trackPublications = new Map();
  constructor(
    readonly identity: string,
    readonly microphoneMuted: boolean | null,
  ) {}
  getTrackPublication(source: Track.Source) {
    if (source === Track.Source.Microphone && this.microphoneMuted !== null) {
      return { isMuted: this.microphoneMuted, source };
    }
    return undefined;
  }
}

function fakeRooms(options: { failFirst?: boolean } = {}) {
  const made: FakeRoom[] = [];
  const maker: MediaRoomMaker = {
    makeRoom: () => {
      const room = new FakeRoom(options.failFirst === true && made.length === 0);
      made.push(room);
      return { room: room as never, worker: null };
    },
  };
  return { made, maker };
}

function fakeSession(sfu: Record<string, { url: string; alias: string }> = {}) {
  let listener: ((event: CallEvent) => void) | null = null;
  const session = {
    serviceUrl: () => 'https://own.example',
    identity: () => '@me:x:OWN',
    rang: () => true,
    encrypted: async () => false,
    sfuConfig: vi.fn(async (service: string) => ({ jwt: 'jwt', ...(sfu[service] ?? { url: 'wss://sfu.own', alias: 'room' }) })),
    run: (next: (event: CallEvent) => void) => {
      listener = next;
      return { cancel: () => (listener = null) };
    },
    leave: vi.fn(async () => {}),
    ringAgain: vi.fn(async () => true),
    sendReaction: vi.fn(async () => {}),
    setHandRaised: vi.fn(async () => {}),
  } satisfies CallSessionLike;
  return { session, send: (event: CallEvent) => listener?.(event) };
}

const JOIN: JoinOptions = {
  devices: {},
  deafened: false,
  microphone: true,
  pushToTalk: false,
  inputVolume: 1,
  outputVolume: 1,
  video: false,
  ring: true,
  serviceUrl: 'https://own.example',
};

function member(userId: string, device: string, serviceUrl: string, eventId = '$m'): CallMember {
  return { userId, deviceId: device, identity: `${userId}:${device}`, serviceUrl, isOwnDevice: false, membershipEventId: eventId };
}

const ownMember: CallMember = { ...member('@me:x', 'OWN', 'https://own.example'), isOwnDevice: true };

async function joined(options: { sfu?: Record<string, { url: string; alias: string }> } = {}) {
  const { session, send } = fakeSession(options.sfu);
  const client: CallClientLike = { rtcServiceUrl: async () => null, joinCall: async () => session };
  const rooms = fakeRooms();
  const controller = new CallController(client, '!room:x', rooms.maker);
  await controller.join(JOIN);
  return { controller, session, send, rooms };
}

const settle = () => vi.advanceTimersByTimeAsync(0);

describe('call controller', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it.each([
    {
      name: 'no call service',
      client: { rtcServiceUrl: async () => null, joinCall: vi.fn() },
      service: undefined,
      expected: { error: NO_SFU_TEXT, errorKind: 'noSfu' },
    },
    {
      name: 'the core refusing the join',
      client: { rtcServiceUrl: async () => 'https://own.example', joinCall: async () => Promise.reject(new Error('M_FORBIDDEN')) },
      service: undefined,
      expected: { error: 'M_FORBIDDEN', errorKind: 'membership' },
    },
  ])('fails with the kind the manager reports: $name', async ({ client, service, expected }) => {
    const controller = new CallController(client as never, '!room:x', fakeRooms().maker);
    await controller.join({ ...JOIN, serviceUrl: service });
    expect(controller.getSnapshot()).toMatchObject({ phase: 'error', ...expected });
  });

  it('fails as "auth" when the media server token is refused, and leaves the membership', async () => {
    const { session } = fakeSession();
    session.sfuConfig.mockRejectedValue(new Error('401'));
    const controller = new CallController({ rtcServiceUrl: async () => null, joinCall: async () => session }, '!r', fakeRooms().maker);
    await controller.join(JOIN);
    expect(controller.getSnapshot()).toMatchObject({ phase: 'error', errorKind: 'auth' });
    expect(session.leave).toHaveBeenCalledOnce();
  });

  it('joins, publishes the wanted microphone, rings, and stops ringing once another user is there', async () => {
    const { controller, rooms, send } = await joined();
    expect(rooms.made[0].connectedTo).toBe('wss://sfu.own');
    expect(rooms.made[0].localParticipant.setMicrophoneEnabled).toHaveBeenCalledWith(true);
    expect(controller.getSnapshot()).toMatchObject({ phase: 'joined', ring: 'ringing' });
    send({ type: 'members', members: [ownMember] });
    expect(controller.getSnapshot().ring).toBe('ringing');
    send({ type: 'members', members: [ownMember, member('@b:x', 'B', 'https://own.example')] });
    expect(controller.getSnapshot().ring).toBeNull();
  });

  it('holds a receive-only connection per other call service, but none when it leads to the own media room', async () => {
    const { rooms, send } = await joined({
      sfu: {
        'https://own.example': { url: 'wss://sfu.own/', alias: 'room' },
        'https://other.example': { url: 'wss://sfu.other', alias: 'room' },
        'https://mirror.example': { url: 'wss://sfu.own', alias: 'room' },
      },
    });
    send({
      type: 'members',
      members: [ownMember, member('@b:y', 'B', 'https://other.example'), member('@c:z', 'C', 'https://mirror.example')],
    });
    await settle();
    expect(rooms.made.map((room) => room.connectedTo)).toEqual(['wss://sfu.own/', 'wss://sfu.other']);
    // The other service's member leaves: its connection closes, the own one stays.
    send({ type: 'members', members: [ownMember] });
    await settle();
    expect(rooms.made.map((room) => room.disconnected)).toEqual([false, true]);
  });

  it('keeps a reaction three seconds after its latest replacement', async () => {
    const { controller, send } = await joined();
    send({ type: 'members', members: [ownMember, member('@b:x', 'B', 'https://own.example')] });
    send({ type: 'reaction', identity: '@b:x:B', emoji: '👍' });
    await vi.advanceTimersByTimeAsync(2_000);
    send({ type: 'reaction', identity: '@b:x:B', emoji: '🎉' });
    await vi.advanceTimersByTimeAsync(2_500);
    const reactionOf = () => controller.getSnapshot().participants.find((p) => p.identity === '@b:x:B')?.reaction;
    expect(reactionOf()).toBe('🎉');
    await vi.advanceTimersByTimeAsync(600);
    expect(reactionOf()).toBeNull();
  });

  it('drops a raised hand when its owner rejoins with a new membership', async () => {
    const { controller, send } = await joined();
    send({ type: 'members', members: [ownMember, member('@b:x', 'B', 'https://own.example', '$first')] });
    send({ type: 'handRaised', identity: '@b:x:B', raised: true });
    await settle();
    const hand = () => controller.getSnapshot().participants.find((p) => p.identity === '@b:x:B')?.handRaised;
    expect(hand()).toBe(true);
    send({ type: 'members', members: [ownMember, member('@b:x', 'B', 'https://own.example', '$second')] });
    await settle();
    expect(hand()).toBe(false);
  });

  it('counts a newcomer without a microphone as unmuted for two seconds, then as muted', async () => {
    const { controller, rooms, send } = await joined();
    const room = rooms.made[0];
    const newcomer = new FakeParticipant('@b:x:B', null);
    room.remoteParticipants.set(newcomer.identity, newcomer);
    room.emit('participantConnected', newcomer);
    send({ type: 'members', members: [ownMember, member('@b:x', 'B', 'https://own.example')] });
    await settle();
    const muted = () => controller.getSnapshot().participants.find((p) => p.identity === '@b:x:B')?.audioMuted;
    expect(muted()).toBe(false);
    await vi.advanceTimersByTimeAsync(2_100);
    expect(muted()).toBe(true);
  });

  it('keeps the microphone off after a lost connection comes back while deafened', async () => {
    const { controller, rooms } = await joined();
    await controller.setDeafened(true);
    rooms.made[0].emit('connectionStateChanged', ConnectionState.Disconnected);
    await settle();
    expect(controller.getSnapshot().reconnecting).toBe(false);
    expect(rooms.made).toHaveLength(2);
    expect(rooms.made[1].localParticipant.setMicrophoneEnabled).not.toHaveBeenCalled();
    expect(controller.getSnapshot().phase).toBe('joined');
  });

  it('receives a shared screen only while watched, a camera unless hidden, and the microphone always', async () => {
    const { controller, rooms } = await joined();
    const room = rooms.made[0];
    const sharer = new FakeParticipant('@b:x:B', false);
    const publication = (source: Track.Source) => ({
      source,
      isSubscribed: false,
      setSubscribed(on: boolean) {
        this.isSubscribed = on;
      },
    });
    const [screen, camera, microphone] = [Track.Source.ScreenShare, Track.Source.Camera, Track.Source.Microphone].map(publication);
    sharer.trackPublications = new Map([
      ['s', screen],
      ['c', camera],
      ['m', microphone],
    ]);
    room.remoteParticipants.set(sharer.identity, sharer);
    room.emit('trackPublished', screen, sharer);
    expect([screen.isSubscribed, camera.isSubscribed, microphone.isSubscribed]).toEqual([false, true, true]);
    controller.setWatchingScreen('@b:x:B', true);
    controller.setCameraHidden('@b:x:B', true);
    expect([screen.isSubscribed, camera.isSubscribed, microphone.isSubscribed]).toEqual([true, false, true]);
    expect(room.localParticipant.publishData).toHaveBeenCalledOnce();
  });

  it('ends with "left" once and leaves the session', async () => {
    const { controller, session, rooms } = await joined();
    await controller.leave();
    await controller.leave();
    expect(controller.getSnapshot().phase).toBe('left');
    expect(session.leave).toHaveBeenCalledOnce();
    expect(rooms.made[0].disconnected).toBe(true);
  });
});

/** A native share as the desktop bridge hands it over: tracks that can be ended from outside,
 * and a stop that counts its calls. */
function nativeShare(withAudio: boolean) {
  const video = Object.assign(new EventTarget(), { kind: 'video' });
  const audio = withAudio ? Object.assign(new EventTarget(), { kind: 'audio' }) : null;
  const share = { video, audio, stops: 0, stop: () => void share.stops++ };
  return share;
}

describe('screen share', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => {
    delete window.desktopAPI;
    vi.useRealTimers();
  });

  const offerNative = (answer: unknown) => {
    const startScreenShare = vi.fn(async () => answer);
    window.desktopAPI = { startScreenShare } as never;
    return startScreenShare;
  };

  it.each([
    { name: 'no desktop bridge', bridge: false, answer: undefined, browser: true, published: 0 },
    { name: 'a shell without native capture', bridge: true, answer: undefined, browser: true, published: 0 },
    { name: 'a cancelled picker', bridge: true, answer: null, browser: false, published: 0 },
    { name: 'a share without sound', bridge: true, answer: nativeShare(false), browser: false, published: 1 },
    { name: 'a share with sound', bridge: true, answer: nativeShare(true), browser: false, published: 2 },
  ])('chooses the capture: $name', async ({ bridge, answer, browser, published }) => {
    if (bridge) offerNative(answer);
    const { controller, rooms } = await joined();
    const local = rooms.made[0].localParticipant;
    await controller.setScreenShare(true);
    expect(local.setScreenShareEnabled).toHaveBeenCalledTimes(browser ? 1 : 0);
    expect(local.publishTrack).toHaveBeenCalledTimes(published);
    const sources = local.publishTrack.mock.calls.map((call) => (call as unknown[])[1] as { source: Track.Source });
    expect(sources.map((options) => options.source)).toEqual(
      [Track.Source.ScreenShare, Track.Source.ScreenShareAudio].slice(0, published),
    );
  });

  it.each([
    { name: 'stopping the share', end: (c: CallController) => c.setScreenShare(false), unpublished: 2 },
    {
      name: 'its picture ending',
      end: async (_c: CallController, share: ReturnType<typeof nativeShare>) => {
        share.video.dispatchEvent(new Event('ended'));
        await settle();
      },
      unpublished: 2,
    },
    { name: 'leaving the call', end: (c: CallController) => c.leave(), unpublished: 0 },
  ])('ends the shell capture once on $name', async ({ end, unpublished }) => {
    const share = nativeShare(true);
    offerNative(share);
    const { controller, rooms } = await joined();
    const local = rooms.made[0].localParticipant;
    await controller.setScreenShare(true);
    await end(controller, share);
    expect(share.stops).toBe(1);
    expect(local.unpublishTrack).toHaveBeenCalledTimes(unpublished);
    // Nothing native is left: turning the share off again goes to the media client.
    if (unpublished) {
      await controller.setScreenShare(false);
      expect(share.stops).toBe(1);
    }
  });

  it('ends the capture and reports the failure when the share cannot be published', async () => {
    const share = nativeShare(false);
    offerNative(share);
    const { controller, rooms } = await joined();
    rooms.made[0].localParticipant.publishTrack.mockRejectedValueOnce(new Error('publishing refused'));
    await expect(controller.setScreenShare(true)).rejects.toThrow('publishing refused');
    expect(share.stops).toBe(1);
  });

  it('replaces a running native share with the newly picked one', async () => {
    const first = nativeShare(false);
    const second = nativeShare(false);
    const start = offerNative(first);
    const { controller } = await joined();
    await controller.setScreenShare(true);
    start.mockResolvedValueOnce(second);
    await controller.setScreenShare(true);
    expect([first.stops, second.stops]).toEqual([1, 0]);
  });
});
