/** One call in one room: joins through the core, connects to the media servers of the call's
 * members (publishing only on the user's own service), plays the others' sound, feeds the
 * media keys into the media encryption, reconnects after losses, and publishes one snapshot of
 * it all for the call views. */
import {
  AudioPresets,
  ConnectionState,
  RoomEvent,
  Track,
  type Participant,
  type RemoteParticipant,
  type RemoteTrack,
  type RemoteTrackPublication,
  type Room,
  type TrackPublication,
} from 'livekit-client';

import {
  CallError,
  clampUnit,
  deviceOfIdentity,
  initialSnapshot,
  userOfIdentity,
  type CallClientLike,
  type CallDevices,
  type CallErrorKind,
  type CallEvent,
  type CallMember,
  type CallSessionLike,
  type CallSnapshot,
  type JoinOptions,
  type StageParticipant,
} from './call_types';
import type { NativeShare } from '../screen_share/start_screen_share';
import { CallKeyProvider } from './key_provider';
import { liveKitRooms, type MediaRoomMaker } from './media_room';

export const STREAM_WATCH_TOPIC = 'org.halvorsine.stream-watch';
const RETRY_MS = 5_000;
const RECONNECT_DEADLINE_MS = 120_000;
const RECONNECT_FIRST_DELAY_MS = 1_000;
const RECONNECT_MAX_DELAY_MS = 10_000;
const REACTION_MS = 3_000;
const SILENT_GRACE_MS = 2_000;
/** How a native screen share is sent: one full-size layer, as the media client's own share. */
const NATIVE_SHARE_VIDEO = {
  source: Track.Source.ScreenShare,
  simulcast: false,
  screenShareEncoding: { maxBitrate: 5_000_000, maxFramerate: 30 },
};
const NATIVE_SHARE_AUDIO = { source: Track.Source.ScreenShareAudio, audioPreset: AudioPresets.music, dtx: false };
export const NO_SFU_TEXT = 'This homeserver has no call server (LiveKit)';
export const LOST_CONNECTION_TEXT = 'Lost the connection to the call server';

interface MediaConnection {
  serviceUrl: string;
  room: Room;
  publisher: boolean;
  worker: Worker | null;
  sfuUrl: string;
  alias: string;
}

type DataListener = (topic: string, value: unknown, sender: string) => void;

const normaliseUrl = (url: string) => url.replace(/\/+$/, '');
const errorMessage = (error: unknown) => (error instanceof Error ? error.message : String(error));
const kindOf = (error: unknown): CallErrorKind => (error instanceof CallError ? error.kind : 'connection');
const isScreenSource = (source: Track.Source) =>
  source === Track.Source.ScreenShare || source === Track.Source.ScreenShareAudio;

export class CallController {
  private snapshot: CallSnapshot;
  private readonly listeners = new Set<() => void>();
  private readonly dataListeners = new Set<DataListener>();
  private session: CallSessionLike | null = null;
  private run: { cancel(): void } | null = null;
  private members: CallMember[] = [];
  private readonly connections = new Map<string, MediaConnection>();
  private readonly pending = new Set<string>();
  private readonly sameRoomServices = new Set<string>();
  private readonly joinedAfterUs = new Map<string, number>();
  private keyProvider: CallKeyProvider | null = null;
  private readonly audioElements = new Map<RemoteTrack, { elements: HTMLMediaElement[]; identity: string; screen: boolean }>();
  private audioContainer: HTMLElement | null = null;
  readonly userVolumes = new Map<string, number>();
  readonly streamVolumes = new Map<string, number>();
  readonly mutedUsers = new Set<string>();
  private readonly watchedScreens = new Set<string>();
  private readonly hiddenCameras = new Set<string>();
  private readonly streamWatchers = new Set<string>();
  private readonly keyIssues = new Set<string>();
  private readonly hands = new Map<string, string | null>();
  private readonly reactions = new Map<string, string>();
  private readonly reactionTimers = new Map<string, ReturnType<typeof setTimeout>>();
  private devices: CallDevices = {};
  private micWanted = false;
  private cameraWanted = false;
  private deafened = false;
  private reconnecting = false;
  private pushToTalk = false;
  private transmitting = false;
  private inputVolume = 1;
  private outputVolume = 1;
  private handRaised = false;
  private nativeShare: NativeShare | null = null;
  private retryTimer: ReturnType<typeof setTimeout> | null = null;
  private rereadTimer: ReturnType<typeof setTimeout> | null = null;
  private updateQueued = false;
  private disposed = false;
  private readonly onOnline = () => void this.syncConnections();

  constructor(
    private readonly client: CallClientLike,
    readonly roomId: string,
    private readonly rooms: MediaRoomMaker = liveKitRooms,
  ) {
    this.snapshot = initialSnapshot(roomId);
  }

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  getSnapshot = (): CallSnapshot => this.snapshot;

  private replace(changes: Partial<CallSnapshot>): void {
    this.snapshot = { ...this.snapshot, ...changes };
    for (const listener of [...this.listeners]) listener();
  }

  // ---- joining ----

  async join(options: JoinOptions): Promise<void> {
    if (this.disposed) return;
    this.devices = { ...options.devices };
    this.deafened = options.deafened;
    this.inputVolume = clampUnit(options.inputVolume, 2);
    this.outputVolume = clampUnit(options.outputVolume);
    this.pushToTalk = options.pushToTalk;
    this.micWanted = options.microphone && !options.deafened;
    try {
      const service = options.serviceUrl ?? (await this.client.rtcServiceUrl().catch(() => null));
      if (!service) throw new CallError(NO_SFU_TEXT, 'noSfu');
      let session: CallSessionLike;
      try {
        session = await this.client.joinCall(this.roomId, options.video, options.ring, service);
      } catch (error) {
        throw new CallError(errorMessage(error), 'membership');
      }
      if (this.disposed) {
        void session.leave().catch(() => {});
        return;
      }
      this.session = session;
      // The session's events are taken at once, so that a quick decline of the ring is not
      // missed, and handled once the media keys have somewhere to go.
      const early: CallEvent[] = [];
      let ready = false;
      this.run = session.run((event) => (ready ? this.onEvent(event) : early.push(event)));
      const encrypted = await session.encrypted();
      if (this.disposed) return;
      if (encrypted) this.keyProvider = new CallKeyProvider((identity) => this.keyArrived(identity));
      this.replace({ encrypted, deafened: this.deafened, ring: session.rang() ? 'ringing' : null });
      ready = true;
      for (const event of early.splice(0)) this.onEvent(event);
      window.addEventListener('online', this.onOnline);
      await this.connect(session.serviceUrl(), true);
      if (this.disposed) return;
      if (this.micWanted) await this.enableMicrophone();
      this.applyGate();
      this.replace({ phase: 'joined', pushToTalk: this.pushToTalk });
      void this.syncConnections();
      this.scheduleUpdate();
    } catch (error) {
      this.fail(errorMessage(error), kindOf(error));
    }
  }

  private publisher(): MediaConnection | null {
    for (const connection of this.connections.values()) if (connection.publisher) return connection;
    return null;
  }

  private async connect(serviceUrl: string, publisher: boolean): Promise<MediaConnection> {
    const session = this.session!;
    let config;
    try {
      config = await session.sfuConfig(serviceUrl, publisher);
    } catch (error) {
      throw new CallError(errorMessage(error), 'auth');
    }
    const own = this.publisher();
    if (!publisher && own && normaliseUrl(own.sfuUrl) === normaliseUrl(config.url) && own.alias === config.alias) {
      this.sameRoomServices.add(serviceUrl);
      return own;
    }
    const { room, worker } = this.rooms.makeRoom({ devices: this.devices, keyProvider: this.keyProvider });
    const connection: MediaConnection = { serviceUrl, room, publisher, worker, sfuUrl: config.url, alias: config.alias };
    this.connections.set(serviceUrl, connection);
    this.attachRoomListeners(connection);
    try {
      await room.connect(config.url, config.jwt, { autoSubscribe: false });
    } catch (error) {
      if (this.connections.get(serviceUrl) === connection) this.closeConnection(connection);
      throw error;
    }
    for (const participant of room.remoteParticipants.values()) this.applySubscriptions(participant);
    if (this.keyProvider) await room.setE2EEEnabled(true);
    this.scheduleUpdate();
    return connection;
  }

  private closeConnection(connection: MediaConnection): void {
    if (this.connections.get(connection.serviceUrl) === connection) this.connections.delete(connection.serviceUrl);
    void connection.room.disconnect().catch(() => {});
    connection.worker?.terminate();
  }

  /** Connects to every other service the members use, and drops the ones no longer used. */
  private async syncConnections(): Promise<void> {
    if (this.snapshot.phase !== 'joined' || this.disposed || !this.session) return;
    const own = this.session.serviceUrl();
    const wanted = new Set(
      this.members.map((m) => m.serviceUrl).filter((url) => url && url !== own && !this.sameRoomServices.has(url)),
    );
    for (const service of wanted) {
      if (this.connections.has(service) || this.pending.has(service)) continue;
      this.pending.add(service);
      this.connect(service, false)
        .catch((error) => {
          console.warn('[call] could not subscribe on', service, errorMessage(error));
          this.scheduleRetry();
        })
        .finally(() => this.pending.delete(service));
    }
    for (const connection of [...this.connections.values()]) {
      if (!connection.publisher && !wanted.has(connection.serviceUrl)) this.closeConnection(connection);
    }
  }

  private scheduleRetry(): void {
    if (this.retryTimer || this.disposed) return;
    this.retryTimer = setTimeout(() => {
      this.retryTimer = null;
      void this.syncConnections();
    }, RETRY_MS);
  }

  // ---- room events ----

  private attachRoomListeners(connection: MediaConnection): void {
    const { room } = connection;
    const update = () => this.scheduleUpdate();
    room
      .on(RoomEvent.ParticipantConnected, (participant: RemoteParticipant) => {
        this.joinedAfterUs.set(participant.identity, Date.now());
        update();
      })
      .on(RoomEvent.ParticipantDisconnected, (participant: RemoteParticipant) => {
        this.joinedAfterUs.delete(participant.identity);
        this.streamWatchers.delete(participant.identity);
        update();
      })
      .on(RoomEvent.TrackPublished, (_publication, participant: RemoteParticipant) => {
        this.applySubscriptions(participant);
        update();
      })
      .on(RoomEvent.LocalTrackUnpublished, (publication) => {
        if (publication.source === Track.Source.ScreenShare) this.streamWatchers.clear();
        update();
      })
      .on(RoomEvent.TrackSubscribed, (track: RemoteTrack, publication, participant) => {
        if (track.kind === Track.Kind.Audio) this.playAudio(track, participant.identity, isScreenSource(publication.source));
        update();
      })
      .on(RoomEvent.TrackUnsubscribed, (track: RemoteTrack) => {
        this.stopAudio(track);
        update();
      })
      .on(RoomEvent.EncryptionError, (error: Error, participant?: Participant) => this.onEncryptionError(error, participant))
      .on(RoomEvent.DataReceived, (payload, participant, _kind, topic) =>
        this.onDataMessage(payload, participant?.identity, topic),
      )
      .on(RoomEvent.ConnectionStateChanged, (state: ConnectionState) => this.onConnectionState(connection, state));
    for (const event of [
      RoomEvent.TrackUnpublished,
      RoomEvent.TrackMuted,
      RoomEvent.TrackUnmuted,
      RoomEvent.ActiveSpeakersChanged,
      RoomEvent.LocalTrackPublished,
      RoomEvent.TrackSubscriptionStatusChanged,
    ]) {
      room.on(event, update);
    }
  }

  private onEncryptionError(error: Error, participant?: Participant): void {
    const message = error?.message ?? '';
    const reason = ['InvalidKey', 'MissingKey', 'InternalError'].find((prefix) => message.startsWith(prefix)) ?? 'unknown';
    const identity = participant?.identity;
    console.warn('[halvorsine-call] media encryption error', identity, reason);
    if (!identity || !this.isKnownIdentity(identity)) return;
    if ((reason === 'MissingKey' || reason === 'InvalidKey') && !this.keyIssues.has(identity)) {
      this.keyIssues.add(identity);
      this.scheduleUpdate();
    }
  }

  private isKnownIdentity(identity: string): boolean {
    return this.members.some((m) => m.identity === identity) || this.findParticipant(identity) !== null;
  }

  private keyArrived(identity: string): void {
    if (this.keyIssues.delete(identity)) this.scheduleUpdate();
  }

  private onDataMessage(payload: Uint8Array, sender: string | undefined, topic: string | undefined): void {
    if (!sender || !topic) return;
    let value: unknown;
    try {
      value = JSON.parse(new TextDecoder().decode(payload));
    } catch {
      return;
    }
    if (topic === STREAM_WATCH_TOPIC) {
      const message = value as { owner?: unknown; watching?: unknown } | null;
      if (!message || message.owner !== this.session?.identity()) return;
      if (message.watching === true) this.streamWatchers.add(sender);
      else this.streamWatchers.delete(sender);
      this.scheduleUpdate();
      return;
    }
    for (const listener of [...this.dataListeners]) listener(topic, value, sender);
  }

  private onConnectionState(connection: MediaConnection, state: ConnectionState): void {
    if (this.disposed) return;
    if (connection.publisher) {
      if (state === ConnectionState.Connected && !this.reconnecting) this.replace({ reconnecting: false });
      if (state === ConnectionState.Reconnecting || state === ConnectionState.SignalReconnecting) {
        this.replace({ reconnecting: true });
      }
    }
    if (state === ConnectionState.Disconnected && this.connections.get(connection.serviceUrl) === connection) {
      this.closeConnection(connection);
      if (connection.publisher) void this.reconnect();
      else this.scheduleRetry();
    }
    this.scheduleUpdate();
  }

  private async reconnect(): Promise<void> {
    if (this.reconnecting || !this.session) return;
    this.reconnecting = true;
    this.replace({ reconnecting: true });
    const deadline = Date.now() + RECONNECT_DEADLINE_MS;
    let delay = RECONNECT_FIRST_DELAY_MS;
    while (!this.disposed) {
      if (!navigator.onLine) await waitForOnline(RETRY_MS);
      if (this.disposed) return;
      try {
        const connection = await this.connect(this.session.serviceUrl(), true);
        if (this.disposed) {
          this.closeConnection(connection);
          return;
        }
        if (this.micWanted && !this.deafened) await this.enableMicrophone();
        if (this.cameraWanted) {
          await connection.room.localParticipant
            .setCameraEnabled(true)
            .catch((error) => console.warn('[call] camera after reconnecting', errorMessage(error)));
        }
        this.applyGate();
        this.reconnecting = false;
        this.replace({ reconnecting: false });
        void this.syncConnections();
        this.scheduleUpdate();
        return;
      } catch {
        if (Date.now() + delay > deadline) {
          this.reconnecting = false;
          this.fail(LOST_CONNECTION_TEXT, 'connection');
          return;
        }
        console.warn('[call] reconnecting failed, retrying');
        await new Promise((resolve) => setTimeout(resolve, delay));
        delay = Math.min(delay * 2, RECONNECT_MAX_DELAY_MS);
      }
    }
  }

  // ---- subscriptions and playback ----

  private wantsPublication(identity: string, publication: TrackPublication): boolean {
    if (isScreenSource(publication.source)) return this.watchedScreens.has(identity);
    if (publication.source === Track.Source.Camera) return !this.hiddenCameras.has(identity);
    return true;
  }

  private applySubscriptions(participant: RemoteParticipant): void {
    for (const publication of participant.trackPublications.values()) {
      const wanted = this.wantsPublication(participant.identity, publication);
      if ((publication as RemoteTrackPublication).isSubscribed !== wanted) {
        (publication as RemoteTrackPublication).setSubscribed(wanted);
      }
    }
  }

  private reapplySubscriptions(identity: string): void {
    for (const { room } of this.connections.values()) {
      const participant = room.remoteParticipants.get(identity);
      if (participant) this.applySubscriptions(participant);
    }
  }

  private userOf(identity: string): string {
    return this.members.find((m) => m.identity === identity)?.userId ?? userOfIdentity(identity);
  }

  private playAudio(track: RemoteTrack, identity: string, screen: boolean): void {
    if (!this.audioContainer) {
      this.audioContainer = document.createElement('div');
      this.audioContainer.hidden = true;
      this.audioContainer.dataset.callAudio = '';
      document.body.append(this.audioContainer);
    }
    const element = track.attach();
    this.audioContainer.append(element);
    const entry = this.audioElements.get(track) ?? { elements: [], identity, screen };
    entry.elements.push(element);
    this.audioElements.set(track, entry);
    this.applyPlayback();
  }

  private stopAudio(track: RemoteTrack): void {
    const entry = this.audioElements.get(track);
    if (!entry) return;
    for (const element of track.detach()) element.remove();
    for (const element of entry.elements) element.remove();
    this.audioElements.delete(track);
  }

  private applyPlayback(): void {
    for (const { elements, identity, screen } of this.audioElements.values()) {
      const user = this.userOf(identity);
      const muted = this.deafened || (!screen && this.mutedUsers.has(user));
      const volume = ((screen ? this.streamVolumes : this.userVolumes).get(user) ?? 1) * this.outputVolume;
      for (const element of elements) {
        element.muted = muted;
        element.volume = clampUnit(volume);
      }
    }
  }

  // ---- media switches ----

  private localParticipant() {
    return this.publisher()?.room.localParticipant ?? null;
  }

  private async enableMicrophone(): Promise<void> {
    await this.localParticipant()?.setMicrophoneEnabled(true);
    await this.applyInputVolume();
  }

  async setMicrophone(on: boolean): Promise<void> {
    if (this.disposed) return;
    this.micWanted = on;
    if (on && this.deafened) {
      this.deafened = false;
      this.applyPlayback();
    }
    if (on) await this.enableMicrophone();
    else await this.localParticipant()?.setMicrophoneEnabled(false);
    this.applyGate();
    this.scheduleUpdate();
  }

  async setDeafened(on: boolean): Promise<void> {
    if (this.disposed) return;
    this.deafened = on;
    this.applyPlayback();
    if (on) await this.localParticipant()?.setMicrophoneEnabled(false);
    else if (this.micWanted) await this.enableMicrophone();
    this.applyGate();
    this.scheduleUpdate();
  }

  async setCamera(on: boolean): Promise<void> {
    if (this.disposed) return;
    this.cameraWanted = on;
    await this.localParticipant()?.setCameraEnabled(on);
    this.scheduleUpdate();
  }

  async setScreenShare(on: boolean): Promise<void> {
    if (this.disposed) return;
    try {
      if (!(await this.nativeScreenShare(on))) {
        await this.localParticipant()?.setScreenShareEnabled(on, { audio: true, systemAudio: 'include' } as never);
      }
    } catch (error) {
      const name = (error as { name?: string } | null)?.name;
      if (name !== 'NotAllowedError' && name !== 'AbortError') throw error;
    } finally {
      this.scheduleUpdate();
    }
  }

  /** Shares through the desktop shell's own capture where it offers one. Answers whether the
   * request was handled; when not, the browser's own capture takes it. */
  private async nativeScreenShare(on: boolean): Promise<boolean> {
    const start = window.desktopAPI?.startScreenShare;
    if (!start) return false;
    if (!on) {
      if (!this.nativeShare) return false;
      await this.stopNativeShare();
      return true;
    }
    const local = this.localParticipant();
    if (!local) return true;
    const share = await start();
    if (share === undefined) return false;
    if (share === null) return true;
    if (this.disposed || this.localParticipant() !== local) {
      share.stop();
      return true;
    }
    await this.stopNativeShare();
    this.nativeShare = share;
    share.video.addEventListener('ended', () => {
      if (this.nativeShare === share) void this.stopNativeShare().finally(() => this.scheduleUpdate());
    });
    try {
      await local.publishTrack(share.video, NATIVE_SHARE_VIDEO);
      if (share.audio) await local.publishTrack(share.audio, NATIVE_SHARE_AUDIO);
    } catch (error) {
      await this.stopNativeShare();
      throw error;
    }
    return true;
  }

  /** Takes the native share out of the call and ends the shell's capture. */
  private async stopNativeShare(): Promise<void> {
    const share = this.nativeShare;
    if (!share) return;
    this.nativeShare = null;
    const local = this.localParticipant();
    for (const track of [share.video, share.audio]) {
      if (track && local) await local.unpublishTrack(track).catch(() => undefined);
    }
    share.stop();
  }

  setPushToTalk(on: boolean): void {
    this.pushToTalk = on;
    this.transmitting = false;
    this.applyGate();
    if (this.snapshot.phase === 'joined') this.replace({ pushToTalk: on });
    this.scheduleUpdate();
  }

  setTransmitting(on: boolean): void {
    if (!this.pushToTalk || this.transmitting === on) return;
    this.transmitting = on;
    this.applyGate();
    this.scheduleUpdate();
  }

  /** The microphone sends only while push-to-talk is off or its key is held. */
  private applyGate(): void {
    const track = this.localParticipant()?.getTrackPublication(Track.Source.Microphone)?.track;
    if (track?.mediaStreamTrack) track.mediaStreamTrack.enabled = !this.pushToTalk || this.transmitting;
  }

  private async applyInputVolume(): Promise<void> {
    const track = this.localParticipant()?.getTrackPublication(Track.Source.Microphone)?.audioTrack;
    if (track) await applyGain(track as unknown as GainTarget, this.inputVolume);
  }

  async setInputVolume(volume: number): Promise<void> {
    this.inputVolume = clampUnit(volume, 2);
    await this.applyInputVolume();
    this.applyGate();
  }

  setOutputVolume(volume: number): void {
    this.outputVolume = clampUnit(volume);
    this.applyPlayback();
  }

  setUserVolume(userId: string, volume: number): void {
    this.userVolumes.set(userId, clampUnit(volume));
    this.applyPlayback();
    this.scheduleUpdate();
  }

  setUserMuted(userId: string, on: boolean): void {
    if (on) this.mutedUsers.add(userId);
    else this.mutedUsers.delete(userId);
    this.applyPlayback();
    this.scheduleUpdate();
  }

  setStreamVolume(userId: string, volume: number): void {
    this.streamVolumes.set(userId, clampUnit(volume));
    this.applyPlayback();
    this.scheduleUpdate();
  }

  setWatchingScreen(identity: string, on: boolean): void {
    this.changeSubscription(this.watchedScreens, identity, on);
    void this.sendData(STREAM_WATCH_TOPIC, { owner: identity, watching: on }).catch(() => {});
  }

  setCameraHidden(identity: string, on: boolean): void {
    this.changeSubscription(this.hiddenCameras, identity, on);
  }

  /** Puts the identity into or out of one of the subscription sets and re-applies the rule. */
  private changeSubscription(set: Set<string>, identity: string, on: boolean): void {
    if (on) set.add(identity);
    else set.delete(identity);
    this.reapplySubscriptions(identity);
    this.scheduleUpdate();
  }

  async sendReaction(emoji: string, name: string): Promise<void> {
    await this.session?.sendReaction(emoji, name);
  }

  async setHandRaised(on: boolean): Promise<void> {
    if (!this.session) return;
    await this.session.setHandRaised(on);
    this.handRaised = on;
    this.replace({ handRaised: on });
  }

  async ringAgain(): Promise<void> {
    if (!this.session || this.disposed) return;
    if (await this.session.ringAgain()) this.replace({ ring: 'ringing' });
  }

  async switchDevice(kind: MediaDeviceKind, deviceId: string): Promise<void> {
    this.devices = { ...this.devices, [kind]: deviceId };
    for (const connection of this.connections.values()) {
      if (kind === 'audiooutput' || connection.publisher) await connection.room.switchActiveDevice(kind, deviceId);
    }
  }

  getActiveDevice(kind: MediaDeviceKind): string | undefined {
    return this.publisher()?.room.getActiveDevice(kind) ?? this.devices[kind as keyof CallDevices];
  }

  async startAudio(): Promise<void> {
    await Promise.all([...this.connections.values()].map(({ room }) => room.startAudio()));
  }

  async sendData(topic: string, value: unknown): Promise<void> {
    const local = this.localParticipant();
    if (!local) return;
    await local.publishData(new TextEncoder().encode(JSON.stringify(value)), { reliable: true, topic });
  }

  onData(listener: DataListener): () => void {
    this.dataListeners.add(listener);
    return () => this.dataListeners.delete(listener);
  }

  // ---- the session's events ----

  private onEvent(event: CallEvent): void {
    if (this.disposed) return;
    switch (event.type) {
      case 'members': {
        this.members = event.members ?? [];
        for (const [identity, eventId] of [...this.hands]) {
          const member = this.members.find((m) => m.identity === identity);
          if (member && member.membershipEventId !== eventId) this.hands.delete(identity);
        }
        const ownUser = this.session ? userOfIdentity(this.session.identity()) : '';
        if (this.snapshot.ring === 'ringing' && this.members.some((m) => m.userId !== ownUser)) {
          this.replace({ ring: null });
        }
        void this.syncConnections();
        this.applyPlayback();
        this.scheduleUpdate();
        return;
      }
      case 'key':
        void this.keyProvider?.setKeyFor(event.identity, event.index, event.key).catch((error) => {
          console.warn('[call] a media key could not be used', errorMessage(error));
        });
        return;
      case 'declined':
        if (this.snapshot.ring === 'ringing') this.replace({ ring: 'declined' });
        return;
      case 'unanswered':
        if (this.snapshot.ring === 'ringing') this.replace({ ring: 'unanswered' });
        return;
      case 'reaction':
        this.showReaction(event.identity, event.emoji);
        return;
      case 'handRaised':
        if (event.raised) {
          this.hands.set(event.identity, this.members.find((m) => m.identity === event.identity)?.membershipEventId ?? null);
        } else {
          this.hands.delete(event.identity);
        }
        this.scheduleUpdate();
        return;
      case 'error':
        if (event.fatal) this.fail(event.message, 'membership');
        else console.warn('[call]', event.message);
        return;
    }
  }

  private showReaction(identity: string, emoji: string): void {
    this.reactions.set(identity, emoji);
    const before = this.reactionTimers.get(identity);
    if (before) clearTimeout(before);
    this.reactionTimers.set(
      identity,
      setTimeout(() => {
        this.reactionTimers.delete(identity);
        this.reactions.delete(identity);
        this.scheduleUpdate();
      }, REACTION_MS),
    );
    this.scheduleUpdate();
  }

  // ---- the snapshot ----

  private scheduleUpdate(): void {
    if (this.updateQueued) return;
    this.updateQueued = true;
    queueMicrotask(() => {
      this.updateQueued = false;
      if (this.snapshot.phase === 'left' || this.snapshot.phase === 'error') return;
      const local = this.localParticipant();
      this.replace({
        microphone: !!local?.isMicrophoneEnabled,
        camera: !!local?.isCameraEnabled,
        screenshare: !!local?.isScreenShareEnabled,
        deafened: this.deafened,
        handRaised: this.handRaised,
        participants: this.readParticipants(),
        awaitingMembership: this.snapshot.phase === 'joined' && !this.members.some((m) => m.isOwnDevice),
      });
    });
  }

  private findParticipant(identity: string): Participant | null {
    for (const { room } of this.connections.values()) {
      const remote = room.remoteParticipants.get(identity);
      if (remote) return remote;
    }
    const local = this.localParticipant();
    return local && local.identity === identity ? local : null;
  }

  private readParticipants(): StageParticipant[] {
    const ownIdentity = this.session?.identity() ?? '';
    const local = this.localParticipant();
    const entries: { identity: string; userId: string; deviceId: string; isLocal: boolean }[] = this.members.map((m) => ({
      identity: m.identity,
      userId: m.userId,
      deviceId: m.deviceId,
      isLocal: m.isOwnDevice,
    }));
    if (local && !this.members.some((m) => m.isOwnDevice)) {
      entries.push({ identity: ownIdentity, userId: userOfIdentity(ownIdentity), deviceId: deviceOfIdentity(ownIdentity), isLocal: true });
    }
    const seen = new Set<string>();
    const result: StageParticipant[] = [];
    for (const entry of entries) {
      if (seen.has(entry.identity)) continue;
      seen.add(entry.identity);
      const participant = entry.isLocal ? local : this.findParticipant(entry.identity);
      result.push(this.participantView(entry, participant));
    }
    return result;
  }

  private audioMutedOf(identity: string, isLocal: boolean, participant: Participant | null): boolean {
    if (isLocal) return !this.micWanted || this.deafened;
    if (!participant) return true;
    const microphone = participant.getTrackPublication(Track.Source.Microphone);
    if (microphone) return microphone.isMuted;
    const since = this.joinedAfterUs.get(identity);
    if (since === undefined) return true;
    const left = since + SILENT_GRACE_MS - Date.now();
    if (left <= 0) return true;
    if (!this.rereadTimer) {
      this.rereadTimer = setTimeout(() => {
        this.rereadTimer = null;
        this.scheduleUpdate();
      }, left + 50);
    }
    return false;
  }

  private participantView(
    entry: { identity: string; userId: string; deviceId: string; isLocal: boolean },
    participant: Participant | null,
  ): StageParticipant {
    const { identity, userId, isLocal } = entry;
    const connected = participant !== null;
    const audioMuted = this.audioMutedOf(identity, isLocal, participant);
    const track = (source: Track.Source) => {
      const publication = participant?.getTrackPublication(source);
      return publication && publication.track && !publication.isMuted ? (publication.track as Track) : null;
    };
    const screenPublication = participant?.getTrackPublication(Track.Source.ScreenShare);
    const cameraPublication = participant?.getTrackPublication(Track.Source.Camera);
    const silencedByGate = isLocal && this.pushToTalk && !this.transmitting;
    return {
      ...entry,
      connected,
      speaking: !!participant?.isSpeaking && !audioMuted && !silencedByGate,
      audioMuted,
      keyMissing: connected && this.keyIssues.has(identity),
      camera: track(Track.Source.Camera),
      screen: track(Track.Source.ScreenShare),
      screenShared: !!screenPublication && !screenPublication.isMuted,
      cameraShared: !!cameraPublication && !cameraPublication.isMuted,
      screenAudio: !!participant?.getTrackPublication(Track.Source.ScreenShareAudio),
      streamVolume: this.streamVolumes.get(userId) ?? 1,
      watchingScreen: isLocal || this.watchedScreens.has(identity),
      screenWatchers: isLocal ? [...this.streamWatchers].map(userOfIdentity) : [],
      cameraHidden: this.hiddenCameras.has(identity),
      volume: this.userVolumes.get(userId) ?? 1,
      locallyMuted: this.mutedUsers.has(userId),
      handRaised: this.hands.has(identity) || (isLocal && this.handRaised),
      reaction: this.reactions.get(identity) ?? null,
    };
  }

  // ---- leaving ----

  async leave(): Promise<void> {
    if (this.disposed) return;
    this.tearDown();
    this.replace({ phase: 'left' });
    await this.session?.leave().catch(() => {});
  }

  private fail(text: string, kind: CallErrorKind = 'connection'): void {
    if (this.disposed) return;
    this.tearDown();
    this.replace({ phase: 'error', error: text, errorKind: kind });
    void this.session?.leave().catch(() => {});
  }

  private tearDown(): void {
    this.disposed = true;
    // The connections close below and take the share's tracks with them.
    this.nativeShare?.stop();
    this.nativeShare = null;
    this.run?.cancel();
    this.run = null;
    this.keyIssues.clear();
    window.removeEventListener('online', this.onOnline);
    for (const timer of [this.retryTimer, this.rereadTimer]) if (timer) clearTimeout(timer);
    this.retryTimer = this.rereadTimer = null;
    for (const connection of [...this.connections.values()]) this.closeConnection(connection);
    for (const track of [...this.audioElements.keys()]) this.stopAudio(track);
    this.audioContainer?.remove();
    this.audioContainer = null;
    for (const timer of this.reactionTimers.values()) clearTimeout(timer);
    this.reactionTimers.clear();
    closeGain();
  }
}

function waitForOnline(ms: number): Promise<void> {
  return new Promise((resolve) => {
    const done = () => {
      window.removeEventListener('online', done);
      clearTimeout(timer);
      resolve();
    };
    const timer = setTimeout(done, ms);
    window.addEventListener('online', done);
  });
}

// ---- the microphone's gain stage ----

let audioContext: AudioContext | null = null;

/** Routes the microphone through a gain node: source → gain → a stream destination whose track
 * is sent in place of the microphone's own. */
class GainProcessor {
  readonly name = 'halvorsine-gain';
  processedTrack?: MediaStreamTrack;
  private gain: GainNode | null = null;
  private source: MediaStreamAudioSourceNode | null = null;

  constructor(private volume: number) {}

  async init(options: { track: MediaStreamTrack; audioContext: AudioContext }): Promise<void> {
    const context = options.audioContext;
    this.source = context.createMediaStreamSource(new MediaStream([options.track]));
    this.gain = context.createGain();
    this.gain.gain.value = this.volume;
    const destination = context.createMediaStreamDestination();
    this.source.connect(this.gain).connect(destination);
    this.processedTrack = destination.stream.getAudioTracks()[0];
    if (context.state === 'suspended') await context.resume().catch(() => {});
  }

  async restart(options: { track: MediaStreamTrack; audioContext: AudioContext }): Promise<void> {
    await this.destroy();
    await this.init(options);
  }

  async destroy(): Promise<void> {
    this.source?.disconnect();
    this.gain?.disconnect();
  }

  setVolume(volume: number): void {
    this.volume = volume;
    if (this.gain) this.gain.gain.value = volume;
  }
}

interface GainTarget {
  getProcessor(): unknown;
  setAudioContext(context: AudioContext | undefined): void;
  setProcessor(processor: GainProcessor): Promise<void>;
}

async function applyGain(track: GainTarget, volume: number): Promise<void> {
  const current = track.getProcessor();
  if (current instanceof GainProcessor) {
    current.setVolume(volume);
    return;
  }
  // At full level the microphone is sent as captured, without a gain stage.
  if (volume === 1) return;
  audioContext ??= new AudioContext();
  track.setAudioContext(audioContext);
  await track.setProcessor(new GainProcessor(volume));
}

function closeGain(): void {
  void audioContext?.close().catch(() => {});
  audioContext = null;
}
