// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { forgetLoadedValues, writeValue } from '../settings/local_value';
import type { CallController } from './call_controller';
import { CallManager, DEAFENED_KEY, MIC_MUTED_KEY, RTC_OVERRIDE_KEY, type CallManagerDeps, type IncomingCall } from './call_manager';
import { initialSnapshot, type CallMember, type CallSnapshot } from './call_types';
import type { PushToTalkShell } from './push_to_talk_keys';

/** A controller as the manager drives it: its snapshot, its switches, and its leave. */
class FakeController {
  snapshot: CallSnapshot;
  listeners = new Set<() => void>();
  left = false;
  leaveGate: Promise<void> = Promise.resolve();
  joinedWith: unknown = null;
  constructor(readonly roomId: string) {
    this.snapshot = initialSnapshot(roomId);
  }
  subscribe = (listener: () => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };
  getSnapshot = () => this.snapshot;
  set(changes: Partial<CallSnapshot>) {
    this.snapshot = { ...this.snapshot, ...changes };
    for (const listener of this.listeners) listener();
  }
  join = vi.fn(async (options: unknown) => {
    this.joinedWith = options;
  });
  leave = vi.fn(async () => {
    await this.leaveGate;
    this.left = true;
  });
  setMicrophone = vi.fn(async (on: boolean) => this.set({ microphone: on, deafened: on ? false : this.snapshot.deafened }));
  setDeafened = vi.fn(async (on: boolean) => this.set({ deafened: on, microphone: on ? false : this.snapshot.microphone }));
  setPushToTalk = vi.fn();
  transmitting: boolean[] = [];
  setTransmitting = vi.fn((on: boolean) => void this.transmitting.push(on));
  setUserVolume = vi.fn();
  setUserMuted = vi.fn();
  setStreamVolume = vi.fn();
}

interface Rig {
  manager: CallManager;
  controllers: FakeController[];
  sounds: string[];
  toasts: { message: string; action?: { label: string; run(): void } }[];
  declines: [string, string][];
  ring(call: Partial<IncomingCall>): void;
  members(list: CallMember[]): void;
  deps: CallManagerDeps;
}

interface RigOptions {
  supported?: boolean;
  rooms?: Record<string, { isDirect: boolean; callParticipants?: string[] }>;
  pushToTalk?: { binding: string | null; shell?: PushToTalkShell | null };
}

function rig(options: RigOptions = {}): Rig {
  const controllers: FakeController[] = [];
  const sounds: string[] = [];
  const toasts: Rig['toasts'] = [];
  const declines: [string, string][] = [];
  let incoming: ((call: IncomingCall) => void) | null = null;
  let membersListener: ((list: CallMember[]) => void) | null = null;
  const rooms = options.rooms ?? { '!a:x': { isDirect: true }, '!b:x': { isDirect: true }, '!group:x': { isDirect: false } };
  const session = new Map<string, string>();
  const deps: CallManagerDeps = {
    ownUserId: '@me:x',
    rtcSupported: vi.fn(async () => options.supported ?? true),
    declineCall: async (roomId, eventId) => void declines.push([roomId, eventId]),
    watchIncomingCalls: (listener) => {
      incoming = listener;
      return { cancel: () => (incoming = null) };
    },
    watchCallMembers: (_roomId, listener) => {
      membersListener = listener;
      return { cancel: () => (membersListener = null) };
    },
    makeController: (roomId) => {
      const controller = new FakeController(roomId);
      controllers.push(controller);
      return controller as unknown as CallController;
    },
    room: (roomId) => {
      const room = rooms[roomId];
      return room ? { isDirect: room.isDirect, isVoice: false, callParticipants: room.callParticipants ?? [] } : null;
    },
    playSound: (name) => void sounds.push(name),
    playLoop: (name) => {
      sounds.push(`loop:${name}`);
      return () => sounds.push(`stop:${name}`);
    },
    errorToast: (message, action) => void toasts.push({ message, action }),
    t: (key, values) => (values ? `${key} ${JSON.stringify(values)}` : key),
    pushToTalkBinding: () => options.pushToTalk?.binding ?? null,
    pushToTalkShell: () => options.pushToTalk?.shell ?? null,
    sessionStorage: { getItem: (key) => session.get(key) ?? null, setItem: (key, value) => void session.set(key, value) },
  };
  const manager = new CallManager(deps);
  manager.watchIncoming();
  return {
    manager,
    controllers,
    sounds,
    toasts,
    declines,
    deps,
    ring: (call) =>
      incoming?.({ roomId: '!a:x', eventId: '$ring', sender: '@caller:x', senderName: 'Caller', intent: 'audio', ring: true, ...call }),
    members: (list) => membersListener?.(list),
  };
}

describe('call manager', () => {
  beforeEach(() => {
    localStorage.clear();
    forgetLoadedValues();
  });
  afterEach(() => vi.useRealTimers());

  it('asks first whether the server offers calls, and "Try anyway" remembers the server for the session', async () => {
    const { manager, toasts, controllers, deps } = rig({ supported: false });
    await manager.start('!a:x');
    expect(controllers).toHaveLength(0);
    expect(toasts[0].message).toBe('call.homeserverUnsupported');
    toasts[0].action!.run();
    await vi.waitFor(() => expect(controllers).toHaveLength(1));
    expect(deps.sessionStorage.getItem(RTC_OVERRIDE_KEY)).toBe('x');
    await manager.hangup();
    await manager.start('!b:x');
    expect(deps.rtcSupported).toHaveBeenCalledOnce();
  });

  it('rings only when nobody else is in the room call, with the stored mute and deafen', async () => {
    writeValue(MIC_MUTED_KEY, true);
    const { manager, controllers } = rig({ rooms: { '!a:x': { isDirect: true, callParticipants: ['@me:x'] }, '!b:x': { isDirect: false, callParticipants: ['@b:x'] } } });
    await manager.start('!a:x');
    expect(controllers[0].joinedWith).toMatchObject({ ring: true, microphone: false, video: true, deafened: false });
    expect(manager.getState()).toMatchObject({ roomId: '!a:x', phase: 'joining', isMuted: true, isVideoMuted: true });
    await manager.start('!b:x', { voiceOnly: true });
    expect(controllers[1].joinedWith).toMatchObject({ ring: false, video: false });
  });

  it('leaves the running call before starting another, and remembers the left room for 30 seconds', async () => {
    vi.useFakeTimers();
    const { manager, controllers, sounds } = rig();
    await manager.start('!a:x');
    let release!: () => void;
    controllers[0].leaveGate = new Promise((resolve) => (release = resolve));
    const second = manager.start('!b:x');
    await vi.advanceTimersByTimeAsync(0);
    expect(controllers).toHaveLength(1);
    release();
    await second;
    expect(controllers[0].left).toBe(true);
    expect(controllers[1].roomId).toBe('!b:x');
    expect(manager.leftRoom).toBe('!a:x');
    expect(sounds.filter((sound) => sound === 'call-join')).toHaveLength(2);
    await vi.advanceTimersByTimeAsync(30_000);
    expect(manager.leftRoom).toBeNull();
  });

  it.each([
    ['noSfu', 'call.noSfu'],
    ['auth', 'call.startFailed {"error":"call.errorAuth"}'],
    ['membership', 'call.startFailed {"error":"call.errorMembership"}'],
    ['unknown', 'call.startFailed {"error":"boom"}'],
  ] as const)('reports a failed call of kind %s and resets the state', async (kind, message) => {
    const { manager, controllers, toasts } = rig();
    await manager.start('!a:x');
    controllers[0].set({ phase: 'error', error: 'boom', errorKind: kind });
    expect(toasts.map((toast) => toast.message)).toEqual([message]);
    expect(manager.getState()).toMatchObject({ roomId: null, phase: 'idle' });
  });

  it('plays the sounds of what changed between two joined snapshots, and the ringback while ringing', async () => {
    const { manager, controllers, sounds } = rig();
    await manager.start('!a:x');
    const controller = controllers[0];
    controller.set({ phase: 'joined', ring: 'ringing', microphone: true });
    expect(sounds).toContain('loop:ringback');
    controller.set({ ring: 'declined' });
    expect(sounds.slice(-2)).toEqual(['stop:ringback', 'call-declined']);
    controller.set({ microphone: false });
    expect(sounds.at(-1)).toBe('mute');
    expect(manager.getState()).toMatchObject({ phase: 'joined', isMuted: true });
  });

  it('deafening while muted and undeafening leaves the microphone off; without the stored mute it comes back', async () => {
    const { manager, controllers } = rig();
    await manager.start('!a:x');
    const controller = controllers[0];
    controller.set({ phase: 'joined', microphone: true });
    await manager.toggleMute();
    await manager.toggleDeafen();
    await manager.toggleDeafen();
    expect(controller.snapshot.microphone).toBe(false);
    await manager.toggleMute();
    await manager.toggleDeafen();
    await manager.toggleDeafen();
    expect(controller.snapshot.microphone).toBe(true);
    expect(localStorage.getItem(DEAFENED_KEY)).toBe('false');
  });

  it('shows a direct ring, never a group one, and declines the latest ring of the caller', async () => {
    const { manager, ring, declines, sounds } = rig();
    ring({ roomId: '!group:x' });
    ring({ sender: '@me:x' });
    ring({ ring: false });
    expect(manager.getState().incoming).toBeNull();
    ring({});
    expect(manager.getState().incoming).toEqual({ roomId: '!a:x', callerId: '@caller:x', callerName: 'Caller', voiceOnly: true });
    expect(sounds).toContain('loop:ringtone');
    ring({ eventId: '$again' });
    ring({ roomId: '!b:x', sender: '@other:x', eventId: '$elsewhere' });
    await manager.decline();
    expect(declines).toEqual([['!a:x', '$again']]);
    expect(manager.getState().incoming).toBeNull();
    expect(sounds.at(-1)).toBe('stop:ringtone');
  });

  it('stops ringing when the caller leaves the call or after 45 seconds, and accepting starts the call', async () => {
    vi.useFakeTimers();
    const { manager, ring, members, controllers } = rig();
    ring({});
    members([{ userId: '@caller:x', deviceId: 'C', identity: '@caller:x:C', serviceUrl: 's', isOwnDevice: false, membershipEventId: '$m' }]);
    expect(manager.getState().incoming).not.toBeNull();
    members([]);
    expect(manager.getState().incoming).toBeNull();
    ring({ intent: 'video' });
    await vi.advanceTimersByTimeAsync(45_000);
    expect(manager.getState().incoming).toBeNull();
    ring({ intent: 'video' });
    await manager.accept(manager.getState().incoming!);
    expect(controllers[0].joinedWith).toMatchObject({ video: true });
    expect(manager.getState()).toMatchObject({ roomId: '!a:x', presentation: 'room', incoming: null });
  });
});

/** A shell that watches the key system-wide, or answers "unsupported" for it. */
function fakeShell(answer: 'active' | 'unsupported') {
  let listener: ((pressed: boolean) => void) | null = null;
  const keys: (string | null)[] = [];
  const shell: PushToTalkShell = {
    setPushToTalkKey: async (code) => {
      keys.push(code);
      return answer;
    },
    onPushToTalk: (callback) => {
      listener = callback;
      return () => (listener = null);
    },
  };
  return { shell, keys, emit: (pressed: boolean) => listener?.(pressed), listening: () => listener !== null };
}

const key = (type: 'keydown' | 'keyup', code: string, init: KeyboardEventInit = {}) =>
  window.dispatchEvent(new KeyboardEvent(type, { code, ...init }));
const CHORD = { ctrlKey: true, shiftKey: true };

describe('push-to-talk in a call', () => {
  beforeEach(() => {
    vi.useFakeTimers();
    localStorage.clear();
    forgetLoadedValues();
  });
  afterEach(() => vi.useRealTimers());

  async function joinedCall(options: RigOptions['pushToTalk']) {
    const setup = rig({ pushToTalk: options });
    await setup.manager.start('!a:x');
    const controller = setup.controllers[0];
    return { ...setup, controller };
  }

  it('listens only once joined; holding opens the microphone and a re-press within 120 ms keeps it open', async () => {
    const { manager, controller } = await joinedCall({ binding: 'Ctrl+Shift+KeyM' });
    expect(controller.joinedWith).toMatchObject({ pushToTalk: true });
    key('keydown', 'KeyM', CHORD);
    expect(controller.transmitting).toEqual([]);

    controller.set({ phase: 'joined' });
    expect(controller.transmitting).toEqual([false]);
    key('keydown', 'KeyM', CHORD);
    expect(manager.pushToTalkHeld).toBe(true);
    key('keyup', 'KeyM', CHORD);
    expect(manager.pushToTalkHeld).toBe(false);
    await vi.advanceTimersByTimeAsync(100);
    key('keydown', 'KeyM', CHORD);
    await vi.advanceTimersByTimeAsync(200);
    // The microphone never closed in between.
    expect(controller.transmitting.slice(1)).toEqual([true, true]);
    // Letting go of a modifier of the chord releases too.
    key('keyup', 'ShiftLeft', { ctrlKey: true });
    await vi.advanceTimersByTimeAsync(119);
    expect(controller.transmitting.at(-1)).toBe(true);
    await vi.advanceTimersByTimeAsync(1);
    expect(controller.transmitting.at(-1)).toBe(false);
  });

  it.each([
    { name: 'a missing modifier', press: () => key('keydown', 'KeyM', { ctrlKey: true }), held: false },
    { name: 'an extra modifier', press: () => key('keydown', 'KeyM', { ...CHORD, altKey: true }), held: false },
    { name: 'an auto-repeat', press: () => key('keydown', 'KeyM', { ...CHORD, repeat: true }), held: false },
    {
      name: 'a press in a shortcut being recorded',
      press: () => {
        const field = document.body.appendChild(Object.assign(document.createElement('button'), { className: 'keybind-input' }));
        field.dispatchEvent(new KeyboardEvent('keydown', { code: 'KeyM', ...CHORD, bubbles: true }));
        field.remove();
      },
      held: false,
    },
    {
      name: 'the window losing the focus',
      press: () => {
        key('keydown', 'KeyM', CHORD);
        window.dispatchEvent(new Event('blur'));
      },
      held: false,
    },
  ])('the window keys do not hold the microphone open on $name', async ({ press, held }) => {
    const { manager, controller } = await joinedCall({ binding: 'Ctrl+Shift+KeyM' });
    controller.set({ phase: 'joined' });
    press();
    expect(manager.pushToTalkHeld).toBe(held);
  });

  it('follows the shell when it watches the key, and takes the key off it when the call ends', async () => {
    const shell = fakeShell('active');
    const { manager, controller } = await joinedCall({ binding: 'Ctrl+Shift+KeyM', shell: shell.shell });
    controller.set({ phase: 'joined' });
    await vi.advanceTimersByTimeAsync(0);
    expect(shell.keys).toEqual(['Ctrl+Shift+KeyM']);
    // The shell hears the key; the window's own events are not counted twice.
    key('keydown', 'KeyM', CHORD);
    expect(manager.pushToTalkHeld).toBe(false);
    shell.emit(true);
    expect(controller.transmitting).toEqual([false, true]);
    shell.emit(false);
    await vi.advanceTimersByTimeAsync(120);
    expect(controller.transmitting).toEqual([false, true, false]);

    shell.emit(true);
    await manager.hangup();
    expect(shell.keys).toEqual(['Ctrl+Shift+KeyM', null]);
    expect(shell.listening()).toBe(false);
    expect(manager.pushToTalkHeld).toBe(false);
  });

  it('uses the window keys when the shell cannot watch the key', async () => {
    const shell = fakeShell('unsupported');
    const { manager, controller } = await joinedCall({ binding: 'ControlRight', shell: shell.shell });
    controller.set({ phase: 'joined' });
    await vi.advanceTimersByTimeAsync(0);
    key('keydown', 'ControlRight', { ctrlKey: true });
    expect(manager.pushToTalkHeld).toBe(true);
  });

  it('turning push-to-talk off during the call opens the gate and stops listening', async () => {
    const options: { binding: string | null } = { binding: 'KeyV' };
    const { manager, controller } = await joinedCall(options);
    controller.set({ phase: 'joined' });
    options.binding = null;
    manager.pushToTalkChanged();
    expect(controller.setPushToTalk).toHaveBeenCalledWith(false);
    key('keydown', 'KeyV');
    expect(manager.pushToTalkHeld).toBe(false);
  });
});
