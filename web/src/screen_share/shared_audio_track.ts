import type { ShellChannel } from '../shell';
import { SHARED_AUDIO_PROCESSOR, SHARED_AUDIO_WORKLET_ADDRESS } from './shared_audio_worklet';

/** The rate of the shell's system-sound chunks. */
const SAMPLE_RATE = 48_000;

export interface SharedAudio {
  track: MediaStreamTrack;
  close(): void;
}

/** Chunk bytes as samples: a copy when the bytes do not start on a sample boundary or leave a
 * partial sample at the end. */
export function samplesOf(chunk: Uint8Array): Float32Array {
  const whole = chunk.byteLength - (chunk.byteLength % 4);
  if (chunk.byteOffset % 4 === 0) return new Float32Array(chunk.buffer, chunk.byteOffset, whole / 4);
  return new Float32Array(chunk.slice(0, whole).buffer);
}

/** An audio track playing the stereo chunks that arrive on the channel, through the
 * shared-sound worklet. `close` closes its audio context. */
export async function sharedAudioTrack(audioOut: ShellChannel<Uint8Array>): Promise<SharedAudio> {
  const context = new AudioContext({ sampleRate: SAMPLE_RATE });
  try {
    await context.audioWorklet.addModule(SHARED_AUDIO_WORKLET_ADDRESS);
    const node = new AudioWorkletNode(context, SHARED_AUDIO_PROCESSOR, {
      numberOfInputs: 0,
      numberOfOutputs: 1,
      outputChannelCount: [2],
    });
    const destination = context.createMediaStreamDestination();
    node.connect(destination);
    audioOut.onmessage = (chunk) => {
      if (chunk instanceof Uint8Array) node.port.postMessage(samplesOf(chunk));
    };
    const [track] = destination.stream.getAudioTracks();
    return { track, close: () => void context.close().catch(() => {}) };
  } catch (error) {
    void context.close().catch(() => {});
    throw error;
  }
}
