/** The page's one current call: starting it (after checking that the server offers calls),
 * replacing it, ending it, its toggles, the call state the views draw, the call sounds, the
 * call errors, the ringing of incoming direct calls, and push-to-talk while joined. */
import { readValue, writeValue } from '../settings/local_value';
import type { SoundName } from '../notifications/sounds';
import type { CallController } from './call_controller';
import type { CallDevices, CallMember, CallSnapshot, JoinOptions, StageParticipant } from './call_types';
import { startPushToTalk, type PushToTalkShell } from './push_to_talk_keys';

export const MIC_MUTED_KEY = 'hv_mic_muted';
export const DEAFENED_KEY = 'hv_deafened';
export const CALL_DEVICES_KEY = 'hv_call_devices';
export const CALL_VOLUMES_KEY = 'hv_call_volumes';
export const CALL_USER_AUDIO_KEY = 'hv_call_user_audio';
export const RTC_OVERRIDE_KEY = 'hv_call_rtc_override';
const LEFT_ROOM_MS = 30_000;
const INCOMING_MS = 45_000;

export type Presentation = 'hidden' | 'room' | 'tile' | 'fullscreen';
export type EffectivePresentation = 'hidden' | 'tile' | 'fullscreen' | 'docked';

export interface IncomingCallView {
  roomId: string;
  callerId: string;
  callerName: string;
  voiceOnly: boolean;
}

export interface CallUiState {
  roomId: string | null;
  phase: 'idle' | 'joining' | 'joined';
  voiceOnly: boolean;
  isMuted: boolean;
  isDeafened: boolean;
  isVideoMuted: boolean;
  isScreenSharing: boolean;
  isSpotlight: boolean;
  presentation: Presentation;
  incoming: IncomingCallView | null;
}

export const INITIAL_CALL_STATE: CallUiState = {
  roomId: null,
  phase: 'idle',
  voiceOnly: false,
  isMuted: false,
  isDeafened: false,
  isVideoMuted: false,
  isScreenSharing: false,
  isSpotlight: true,
  presentation: 'hidden',
  incoming: null,
};

/** An item of the core's incoming-call stream. */
export interface IncomingCall {
  roomId: string;
  eventId: string;
  intent?: string | null;
  sender: string;
  senderName?: string | null;
  ring: boolean;
}

export interface CallRoomFacts {
  isDirect: boolean;
  isVoice: boolean;
  callParticipants: string[];
}

export interface UserAudio {
  volume?: number;
  muted?: boolean;
  streamVolume?: number;
}

/** What the manager needs from the page around it. */
export interface CallManagerDeps {
  ownUserId: string;
  rtcSupported(): Promise<boolean>;
  declineCall(roomId: string, eventId: string): Promise<unknown>;
  watchIncomingCalls(listener: (call: IncomingCall) => void): { cancel(): void };
  watchCallMembers(roomId: string, listener: (members: CallMember[]) => void): { cancel(): void };
  makeController(roomId: string): CallController;
  room(roomId: string): CallRoomFacts | null;
  playSound(name: SoundName): void;
  playLoop(name: SoundName): () => void;
  errorToast(message: string, action?: { label: string; run(): void }): void;
  t(key: string, values?: Record<string, unknown>): string;
  /** The push-to-talk key's binding while push-to-talk is on and a key is bound, else null. */
  pushToTalkBinding(): string | null;
  /** The desktop shell's global key watch, where the page runs in one. */
  pushToTalkShell(): PushToTalkShell | null;
  sessionStorage: Pick<Storage, 'getItem' | 'setItem'>;
}

export interface StartOptions {
  voiceOnly?: boolean;
  presentation?: Presentation;
}

const localpart = (userId: string) => userId.replace(/^@/, '').split(':')[0] ?? userId;

export class CallManager {
  private state: CallUiState = INITIAL_CALL_STATE;
  private controller: CallController | null = null;
  private unfollow: (() => void) | null = null;
  private lastSnapshot: CallSnapshot | null = null;
  private stopRingback: (() => void) | null = null;
  private stopRingtone: (() => void) | null = null;
  private incomingEventId: string | null = null;
  private incomingTimer: ReturnType<typeof setTimeout> | null = null;
  private incomingMembersWatch: { cancel(): void } | null = null;
  private incomingWatch: { cancel(): void } | null = null;
  private leftRoomTimer: ReturnType<typeof setTimeout> | null = null;
  private pushToTalk: { binding: string; controller: CallController; stop(): void } | null = null;
  private pushToTalkOn = false;
  private readonly listeners = new Set<() => void>();
  joiningRoom: string | null = null;
  leftRoom: string | null = null;
  showNonVideo = true;
  showOwnScreen = true;
  reactionsOpen = false;
  /** Whether the push-to-talk key is held now. */
  pushToTalkHeld = false;

  constructor(private readonly deps: CallManagerDeps) {}

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  getState = (): CallUiState => this.state;
  getController = (): CallController | null => this.controller;
  ownUser = (): string => this.deps.ownUserId;

  private notify(): void {
    for (const listener of [...this.listeners]) listener();
  }

  private setState(changes: Partial<CallUiState>): void {
    this.state = { ...this.state, ...changes };
    this.notify();
  }

  /** Marks a view-only change (the open panel, the display switches) for the views. */
  touch(): void {
    this.state = { ...this.state };
    this.notify();
  }

  // ---- starting and ending ----

  async start(roomId: string, options: StartOptions = {}): Promise<void> {
    const ownServer = this.deps.ownUserId.slice(this.deps.ownUserId.indexOf(':') + 1);
    this.joiningRoom = roomId;
    this.notify();
    const overridden = this.deps.sessionStorage.getItem(RTC_OVERRIDE_KEY) === ownServer;
    const supported = overridden || (await this.deps.rtcSupported().catch(() => false));
    if (!supported) {
      this.joiningRoom = null;
      this.notify();
      this.deps.errorToast(this.deps.t('call.homeserverUnsupported'), {
        label: this.deps.t('call.tryAnyway'),
        run: () => {
          this.deps.sessionStorage.setItem(RTC_OVERRIDE_KEY, ownServer);
          void this.begin(roomId, options);
        },
      });
      return;
    }
    await this.begin(roomId, options);
  }

  private async begin(roomId: string, options: StartOptions): Promise<void> {
    const presentation = options.presentation ?? 'room';
    this.deps.playSound('call-join');
    this.joiningRoom = roomId;
    const previous = this.controller;
    if (previous) {
      if (this.state.roomId && this.state.roomId !== roomId) this.markLeft(this.state.roomId);
      this.release();
      this.state = { ...this.state, ...this.resetFields(), incoming: null, presentation };
      this.notify();
      await previous.leave();
    } else {
      this.setState({ incoming: null, presentation });
    }
    const controller = this.deps.makeController(roomId);
    const userAudio = readValue<Record<string, UserAudio>>(CALL_USER_AUDIO_KEY, {});
    for (const [user, audio] of Object.entries(userAudio)) {
      if (audio.volume !== undefined) controller.setUserVolume(user, audio.volume);
      if (audio.muted) controller.setUserMuted(user, true);
      if (audio.streamVolume !== undefined) controller.setStreamVolume(user, audio.streamVolume);
    }
    this.controller = controller;
    this.lastSnapshot = null;
    this.showNonVideo = true;
    this.showOwnScreen = true;
    this.pushToTalkOn = this.deps.pushToTalkBinding() !== null;
    const micMuted = readValue(MIC_MUTED_KEY, false);
    const deafened = readValue(DEAFENED_KEY, false);
    const voiceOnly = !!options.voiceOnly;
    this.joiningRoom = null;
    this.setState({
      roomId,
      phase: 'joining',
      voiceOnly,
      isMuted: micMuted || deafened,
      isDeafened: deafened,
      isVideoMuted: true,
      isScreenSharing: false,
      isSpotlight: false,
      presentation,
    });
    this.unfollow = controller.subscribe(() => this.follow(controller));
    const others = (this.deps.room(roomId)?.callParticipants ?? []).filter((user) => user !== this.deps.ownUserId);
    const volumes = readValue<{ input?: number; output?: number }>(CALL_VOLUMES_KEY, {});
    const join: JoinOptions = {
      devices: readValue<CallDevices>(CALL_DEVICES_KEY, {}),
      deafened,
      microphone: !micMuted,
      pushToTalk: this.pushToTalkOn,
      inputVolume: volumes.input ?? 1,
      outputVolume: volumes.output ?? 1,
      video: !voiceOnly,
      ring: others.length === 0,
    };
    await controller.join(join);
  }

  private resetFields(): Partial<CallUiState> {
    const { roomId, phase, presentation, isMuted, isDeafened, isVideoMuted, isScreenSharing, isSpotlight } =
      INITIAL_CALL_STATE;
    return { roomId, phase, presentation, isMuted, isDeafened, isVideoMuted, isScreenSharing, isSpotlight };
  }

  /** Lets go of the current controller without leaving its call. */
  private release(): void {
    this.stopPushToTalk();
    this.unfollow?.();
    this.unfollow = null;
    this.controller = null;
    this.lastSnapshot = null;
    this.stopRingback?.();
    this.stopRingback = null;
    this.reactionsOpen = false;
  }

  private markLeft(roomId: string): void {
    this.leftRoom = roomId;
    if (this.leftRoomTimer) clearTimeout(this.leftRoomTimer);
    this.leftRoomTimer = setTimeout(() => {
      this.leftRoomTimer = null;
      this.leftRoom = null;
      this.notify();
    }, LEFT_ROOM_MS);
  }

  async hangup(): Promise<void> {
    const controller = this.controller;
    if (!controller) return;
    this.deps.playSound('call-leave');
    if (this.state.roomId) this.markLeft(this.state.roomId);
    this.release();
    this.setState(this.resetFields());
    await controller.leave();
  }

  // ---- following the controller ----

  private follow(controller: CallController): void {
    if (controller !== this.controller) return;
    const snapshot = controller.getSnapshot();
    const live = snapshot.phase === 'joining' || snapshot.phase === 'joined';
    if (snapshot.ring === 'ringing' && live) {
      this.stopRingback ??= this.deps.playLoop('ringback');
    } else {
      this.stopRingback?.();
      this.stopRingback = null;
    }
    if (!live) {
      if (snapshot.phase === 'error' && snapshot.error) this.deps.errorToast(this.errorText(snapshot));
      this.release();
      this.setState(this.resetFields());
      return;
    }
    const before = this.lastSnapshot;
    if (before?.phase === 'joined' && snapshot.phase === 'joined') this.playChangeSounds(before, snapshot);
    this.lastSnapshot = snapshot;
    if (this.state.roomId !== controller.roomId) return;
    if (snapshot.phase === 'joined') {
      this.setState({
        phase: 'joined',
        isMuted: !snapshot.microphone,
        isDeafened: snapshot.deafened,
        isVideoMuted: !snapshot.camera,
        isScreenSharing: snapshot.screenshare,
      });
      this.syncPushToTalk();
    } else if (this.state.phase !== 'joining') {
      this.setState({ phase: 'joining' });
    } else {
      this.notify();
    }
  }

  private errorText(snapshot: CallSnapshot): string {
    if (snapshot.errorKind === 'noSfu') return this.deps.t('call.noSfu');
    const reasons: Partial<Record<string, string>> = {
      auth: 'call.errorAuth',
      membership: 'call.errorMembership',
      connection: 'call.errorConnection',
    };
    const reason = snapshot.errorKind ? reasons[snapshot.errorKind] : undefined;
    return this.deps.t('call.startFailed', { error: reason ? this.deps.t(reason) : snapshot.error });
  }

  private playChangeSounds(before: CallSnapshot, after: CallSnapshot): void {
    const play = this.deps.playSound;
    if (before.ring !== after.ring && after.ring === 'declined') play('call-declined');
    if (before.ring !== after.ring && after.ring === 'unanswered') play('call-no-answer');
    const othersOf = (snapshot: CallSnapshot) =>
      new Set(snapshot.participants.filter((p) => !p.isLocal && p.connected).map((p) => p.userId));
    const was = othersOf(before);
    const now = othersOf(after);
    if ([...now].some((user) => !was.has(user))) play('call-join');
    else if ([...was].some((user) => !now.has(user))) play('call-leave');
    if (before.deafened !== after.deafened) play(after.deafened ? 'deafen' : 'undeafen');
    else if (before.microphone !== after.microphone) play(after.microphone ? 'unmute' : 'mute');
    if (before.camera !== after.camera) play(after.camera ? 'camera-on' : 'camera-off');
    const chosen = participantSound(before.participants, after.participants);
    if (chosen) play(chosen);
  }

  // ---- toggles ----

  private async guarded(action: (controller: CallController, snapshot: CallSnapshot) => Promise<void>) {
    const controller = this.controller;
    if (!controller) return;
    try {
      await action(controller, controller.getSnapshot());
    } catch (error) {
      this.deps.errorToast(error instanceof Error ? error.message : String(error));
    }
  }

  toggleMute = () =>
    this.guarded(async (controller, snapshot) => {
      const on = !snapshot.microphone;
      writeValue(MIC_MUTED_KEY, !on);
      if (on && readValue(DEAFENED_KEY, false)) writeValue(DEAFENED_KEY, false);
      await controller.setMicrophone(on);
    });

  toggleDeafen = () =>
    this.guarded(async (controller, snapshot) => {
      const deafened = !snapshot.deafened;
      writeValue(DEAFENED_KEY, deafened);
      await controller.setDeafened(deafened);
      if (!deafened && !readValue(MIC_MUTED_KEY, false)) await controller.setMicrophone(true);
    });

  toggleVideo = () => this.guarded((controller, snapshot) => controller.setCamera(!snapshot.camera));
  toggleScreenshare = () => this.guarded((controller, snapshot) => controller.setScreenShare(!snapshot.screenshare));
  setMicrophone = (on: boolean) => this.guarded((controller) => controller.setMicrophone(on));
  setSpotlight = (on: boolean) => this.setState({ isSpotlight: on });
  setPresentation = (presentation: Presentation) => this.setState({ presentation });
  openReactions = () => {
    this.reactionsOpen = !this.reactionsOpen;
    this.touch();
  };

  // ---- push-to-talk ----

  /** Follows a change of the push-to-talk switch or of its key. */
  pushToTalkChanged(): void {
    const on = this.deps.pushToTalkBinding() !== null;
    if (this.controller && on !== this.pushToTalkOn) this.controller.setPushToTalk(on);
    this.pushToTalkOn = on;
    this.syncPushToTalk();
  }

  /** Push-to-talk listens only while it is on and the current call is joined. */
  private syncPushToTalk(): void {
    const controller = this.controller;
    const binding = controller && this.state.phase === 'joined' ? this.deps.pushToTalkBinding() : null;
    const running = this.pushToTalk;
    if (running && running.binding === binding && running.controller === controller) return;
    this.stopPushToTalk();
    if (!controller || binding === null) return;
    const stop = startPushToTalk(
      binding,
      {
        transmit: (on) => controller.setTransmitting(on),
        held: (on) => {
          this.pushToTalkHeld = on;
          this.touch();
        },
      },
      this.deps.pushToTalkShell(),
    );
    this.pushToTalk = { binding, controller, stop };
  }

  private stopPushToTalk(): void {
    const running = this.pushToTalk;
    this.pushToTalk = null;
    running?.stop();
  }

  // ---- incoming direct calls ----

  watchIncoming(): void {
    this.incomingWatch ??= this.deps.watchIncomingCalls((call) => this.onIncoming(call));
  }

  private onIncoming(call: IncomingCall): void {
    if (!call.ring || call.sender === this.deps.ownUserId) return;
    const shown = this.state.incoming;
    if (shown) {
      if (shown.roomId === call.roomId && shown.callerId === call.sender && call.eventId) {
        this.incomingEventId = call.eventId;
      }
      return;
    }
    if (call.roomId === this.state.roomId) return;
    if (!this.deps.room(call.roomId)?.isDirect) return;
    this.incomingEventId = call.eventId || null;
    this.setState({
      incoming: {
        roomId: call.roomId,
        callerId: call.sender,
        callerName: call.senderName || localpart(call.sender),
        voiceOnly: call.intent === 'audio',
      },
    });
    if (this.incomingTimer) clearTimeout(this.incomingTimer);
    this.incomingTimer = setTimeout(() => this.dismiss(), INCOMING_MS);
    this.stopRingtone ??= this.deps.playLoop('ringtone');
    this.incomingMembersWatch?.cancel();
    this.incomingMembersWatch = this.deps.watchCallMembers(call.roomId, (members) => {
      if (!members.some((member) => member.userId === call.sender)) this.dismiss();
    });
  }

  accept = async (incoming: IncomingCallView): Promise<void> => {
    this.dismiss();
    if (!this.deps.room(incoming.roomId)) return;
    await this.start(incoming.roomId, { voiceOnly: incoming.voiceOnly, presentation: 'room' });
  };

  decline = async (): Promise<void> => {
    const roomId = this.state.incoming?.roomId;
    const eventId = this.incomingEventId;
    this.dismiss();
    if (roomId && eventId) await this.deps.declineCall(roomId, eventId).catch(() => {});
  };

  dismiss = (): void => {
    if (this.incomingTimer) clearTimeout(this.incomingTimer);
    this.incomingTimer = null;
    this.stopRingtone?.();
    this.stopRingtone = null;
    this.incomingMembersWatch?.cancel();
    this.incomingMembersWatch = null;
    this.incomingEventId = null;
    if (this.state.incoming) this.setState({ incoming: null });
  };

  /** Ends everything: the call, the ringing and the incoming-call stream. */
  dispose(): void {
    void this.hangup();
    this.dismiss();
    this.incomingWatch?.cancel();
    this.incomingWatch = null;
    if (this.leftRoomTimer) clearTimeout(this.leftRoomTimer);
  }
}

/** The one sound for what changed among the participants: a screen share started or stopped
 * wins; else another user's newly raised hand, else a new reaction. */
function participantSound(before: StageParticipant[], after: StageParticipant[]): SoundName | null {
  let chosen: SoundName | null = null;
  for (const participant of after) {
    const earlier = before.find((p) => p.identity === participant.identity);
    if ((earlier?.screenShared ?? false) !== participant.screenShared) {
      chosen = participant.screenShared ? 'screenshare-start' : 'screenshare-stop';
      continue;
    }
    if (chosen || participant.isLocal) continue;
    if (participant.handRaised && !earlier?.handRaised) chosen = 'raise-hand';
    else if (participant.reaction && participant.reaction !== earlier?.reaction) chosen = 'reaction';
  }
  return chosen;
}

/** The effective presentation of the call for the room on screen. */
export function effectivePresentation(
  state: CallUiState,
  currentRoomId: string | null,
  callRoomIsVoice: boolean,
): EffectivePresentation {
  if (!state.roomId || state.presentation === 'hidden') return 'hidden';
  if (state.presentation === 'tile') return 'tile';
  if (state.roomId === currentRoomId) {
    return state.presentation === 'fullscreen' || callRoomIsVoice ? 'fullscreen' : 'docked';
  }
  return 'hidden';
}
