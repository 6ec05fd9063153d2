import type { PickerChoice } from '../desktop/desktop_picker';
import type { ShellChannel, ShellTransport } from '../shell';
import { frameCanvasTrack } from './frame_canvas_track';
import { sharedAudioTrack, type SharedAudio } from './shared_audio_track';

/** A running native share: the tracks to publish and the one way to end it. */
export interface NativeShare {
  video: MediaStreamTrack;
  audio: MediaStreamTrack | null;
  /** Ends the share: the shell's capture, the tracks and the channels. Acts once. */
  stop(): void;
}

/** What the share is made of; tests give their own. */
export interface ShareParts {
  openPicker(): Promise<PickerChoice | null>;
  videoTrack(frames: ShellChannel<Uint8Array>): MediaStreamTrack;
  audioTrack(audioOut: ShellChannel<Uint8Array>): Promise<SharedAudio>;
}

interface CaptureSupport {
  video?: boolean;
  audio?: boolean;
}

/** Shares a screen or window through the shell's own capture. Answers undefined when the shell
 * cannot capture (the caller falls back to the web view's capture), null when the user
 * cancelled the picker, otherwise the running share. A capture the shell refuses rejects. */
export async function startScreenShare(
  shell: ShellTransport,
  parts: Pick<ShareParts, 'openPicker'> & Partial<ShareParts>,
): Promise<NativeShare | null | undefined> {
  const { openPicker, videoTrack = frameCanvasTrack, audioTrack = sharedAudioTrack } = parts;
  const support = await shell.invoke<CaptureSupport | null>('screen_capture_supported');
  if (support?.video !== true) return undefined;
  const choice = await openPicker();
  if (!choice) return null;

  const frames = shell.channel<Uint8Array>();
  const audioOut = shell.channel<Uint8Array>();
  const closeChannels = () => {
    frames.close();
    audioOut.close();
  };
  let video: MediaStreamTrack | null = null;
  let audio: SharedAudio | null = null;
  try {
    video = videoTrack(frames);
    const withAudio = choice.audio && support.audio === true;
    if (withAudio) audio = await audioTrack(audioOut);
    await shell.invoke('start_screen_capture', { id: choice.id, audio: withAudio, frames, audioOut });
  } catch (error) {
    closeChannels();
    video?.stop();
    audio?.close();
    throw error;
  }
  const shared = video;

  let stopped = false;
  const stop = () => {
    if (stopped) return;
    stopped = true;
    shared.removeEventListener('ended', stop);
    shell.invoke('stop_screen_capture').catch(() => {});
    closeChannels();
    shared.stop();
    audio?.track.stop();
    audio?.close();
  };
  // A track ended from outside (the browser, a consumer) ends the whole share.
  shared.addEventListener('ended', stop);
  return { video: shared, audio: audio?.track ?? null, stop };
}

/** The share's tracks as one stream, for whoever publishes or shows it. */
export function shareStream(share: NativeShare): MediaStream {
  return new MediaStream(share.audio ? [share.video, share.audio] : [share.video]);
}
