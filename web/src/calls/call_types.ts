/** The records a call passes between the core, the controller and the call views. */
import type { Track } from 'livekit-client';

/** A device in the call, as the core reads it from the room's call memberships. */
export interface CallMember {
  userId: string;
  deviceId: string;
  identity: string;
  serviceUrl: string;
  intent?: string | null;
  isOwnDevice: boolean;
  membershipEventId: string;
  displayName?: string | null;
  avatarUrl?: string | null;
}

/** What the core's call session reports while the call runs. */
export type CallEvent =
  | { type: 'members'; members: CallMember[] }
  | { type: 'key'; identity: string; index: number; key: string }
  | { type: 'declined'; user_id?: string }
  | { type: 'unanswered' }
  | { type: 'reaction'; identity: string; emoji: string }
  | { type: 'handRaised'; identity: string; raised: boolean }
  | { type: 'error'; message: string; fatal: boolean };

export interface SfuConfig {
  url: string;
  jwt: string;
  alias: string;
}

/** The core's call session, as far as the controller uses it. */
export interface CallSessionLike {
  serviceUrl(): string;
  identity(): string;
  rang(): boolean;
  encrypted(): Promise<boolean>;
  sfuConfig(serviceUrl: string, publisher: boolean): Promise<SfuConfig>;
  run(listener: (event: CallEvent) => void): { cancel(): void };
  leave(): Promise<unknown>;
  ringAgain(): Promise<boolean>;
  sendReaction(emoji: string, name: string): Promise<unknown>;
  setHandRaised(raised: boolean): Promise<unknown>;
}

/** The core's client, as far as calls use it. */
export interface CallClientLike {
  rtcServiceUrl(): Promise<string | null>;
  joinCall(roomId: string, video: boolean, ring: boolean, serviceUrl: string | null): Promise<CallSessionLike>;
}

export type CallErrorKind = 'noSfu' | 'membership' | 'auth' | 'connection' | 'unknown';

/** A failure of the call that tells the call manager which message to show. */
export class CallError extends Error {
  constructor(
    message: string,
    readonly kind: CallErrorKind,
  ) {
    super(message);
    this.name = 'CallError';
  }
}

export type CallPhase = 'joining' | 'joined' | 'left' | 'error';
export type RingState = null | 'ringing' | 'declined' | 'unanswered';

/** One person (one device) on the call stage. */
export interface StageParticipant {
  identity: string;
  userId: string;
  deviceId: string;
  isLocal: boolean;
  connected: boolean;
  speaking: boolean;
  audioMuted: boolean;
  keyMissing: boolean;
  camera: Track | null;
  screen: Track | null;
  screenShared: boolean;
  cameraShared: boolean;
  screenAudio: boolean;
  streamVolume: number;
  watchingScreen: boolean;
  screenWatchers: string[];
  cameraHidden: boolean;
  volume: number;
  locallyMuted: boolean;
  handRaised: boolean;
  reaction: string | null;
}

/** Everything the call views draw, replaced as a whole on every change. */
export interface CallSnapshot {
  roomId: string;
  phase: CallPhase;
  error: string | null;
  errorKind: CallErrorKind | null;
  encrypted: boolean;
  microphone: boolean;
  camera: boolean;
  deafened: boolean;
  screenshare: boolean;
  handRaised: boolean;
  pushToTalk: boolean;
  participants: StageParticipant[];
  ring: RingState;
  reconnecting: boolean;
  awaitingMembership: boolean;
}

export interface CallDevices {
  audioinput?: string;
  audiooutput?: string;
  videoinput?: string;
}

export interface JoinOptions {
  devices: CallDevices;
  deafened: boolean;
  microphone: boolean;
  pushToTalk: boolean;
  inputVolume: number;
  outputVolume: number;
  video: boolean;
  ring: boolean;
  serviceUrl?: string;
}

export function initialSnapshot(roomId: string): CallSnapshot {
  return {
    roomId,
    phase: 'joining',
    error: null,
    errorKind: null,
    encrypted: false,
    microphone: false,
    camera: false,
    deafened: false,
    screenshare: false,
    handRaised: false,
    pushToTalk: false,
    participants: [],
    ring: null,
    reconnecting: false,
    awaitingMembership: false,
  };
}

/** The user id of a media identity ("@user:server:DEVICE"): everything before the last colon. */
export function userOfIdentity(identity: string): string {
  const at = identity.lastIndexOf(':');
  return at > 0 ? identity.slice(0, at) : identity;
}

export function deviceOfIdentity(identity: string): string {
  const at = identity.lastIndexOf(':');
  return at > 0 ? identity.slice(at + 1) : '';
}

export const clampUnit = (value: number, max = 1) => Math.min(max, Math.max(0, Number.isFinite(value) ? value : 0));
