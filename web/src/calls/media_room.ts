/** The media client's room, made with the options every call connection uses. Kept apart so
 * that the controller's tests can hand it a room of their own. */
import { AudioPresets, Room, VideoPreset, type BaseKeyProvider, type RoomOptions } from 'livekit-client';

import type { CallDevices } from './call_types';

export interface MediaRoomOptions {
  devices: CallDevices;
  keyProvider: BaseKeyProvider | null;
}

export interface MediaRoomMaker {
  /** A new room, and the media-encryption worker it uses (when the call is encrypted). */
  makeRoom(options: MediaRoomOptions): { room: Room; worker: Worker | null };
}

function roomOptions({ devices, keyProvider }: MediaRoomOptions, worker: Worker | null): RoomOptions {
  return {
    adaptiveStream: true,
    dynacast: true,
    stopLocalTrackOnUnpublish: true,
    publishDefaults: {
      dtx: true,
      red: false,
      audioPreset: AudioPresets.music,
      videoCodec: 'vp8',
      backupCodec: { codec: 'vp8' },
      videoSimulcastLayers: [new VideoPreset(320, 180, 160_000, 20), new VideoPreset(640, 360, 450_000, 20)],
      screenShareEncoding: { maxBitrate: 5_000_000, maxFramerate: 30 },
      stopMicTrackOnMute: false,
    },
    videoCaptureDefaults: { resolution: { width: 1280, height: 720 }, deviceId: devices.videoinput },
    audioOutput: devices.audiooutput ? { deviceId: devices.audiooutput } : undefined,
    audioCaptureDefaults: {
      deviceId: devices.audioinput,
      autoGainControl: true,
      echoCancellation: true,
      noiseSuppression: true,
    },
    e2ee: keyProvider && worker ? { keyProvider, worker } : undefined,
  };
}

/** The real rooms, each encrypted one with a worker of its own served from the page's origin. */
export const liveKitRooms: MediaRoomMaker = {
  makeRoom(options) {
    const worker = options.keyProvider
      ? new Worker(new URL('livekit-client/e2ee-worker', import.meta.url), { type: 'module' })
      : null;
    return { room: new Room(roomOptions(options, worker)), worker };
  },
};
