/** One voice recording: the microphone through an analyser (for the live levels) into an
 * Ogg/Opus encoder, with its clock, its pause and its end; then the finished file, its length
 * and its waveform. Loaded only when someone records. */
import Recorder from 'opus-recorder';
import encoderPath from 'opus-recorder/dist/encoderWorker.min.js?url';

import { levelOf, waveformOf } from './waveform';

export const RECORDING_LIMIT_MS = 900_000;
const TICK_MS = 50;
const LIVE_LEVELS = 60;
const OPUS_RATE = 48_000;

export type RecordingStatus = 'idle' | 'starting' | 'recording' | 'paused' | 'stopped';
export type RecordingError = 'unsupported' | 'permission' | 'failed' | null;

export interface RecordingState {
  status: RecordingStatus;
  error: RecordingError;
  elapsedMs: number;
  live: number[];
  durationMs: number;
  waveform: number[];
  blob: Blob | null;
  previewUrl: string | null;
}

const IDLE: RecordingState = { status: 'idle', error: null, elapsedMs: 0, live: [], durationMs: 0, waveform: [], blob: null, previewUrl: null };

export function recordingSupported(): boolean {
  return Recorder.isRecordingSupported() && !!navigator.mediaDevices?.getUserMedia;
}

export class VoiceRecording {
  private state: RecordingState = IDLE;
  private readonly listeners = new Set<() => void>();
  private stream: MediaStream | null = null;
  private context: AudioContext | null = null;
  private analyser: AnalyserNode | null = null;
  private recorder: Recorder | null = null;
  private timer: ReturnType<typeof setInterval> | null = null;
  private lastTick = 0;
  private levels: number[] = [];
  private pages: Uint8Array[] = [];
  private attempt = 0;

  snapshot = (): RecordingState => this.state;

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  private set(change: Partial<RecordingState>): void {
    this.state = { ...this.state, ...change };
    for (const listener of this.listeners) listener();
  }

  async start(): Promise<void> {
    this.reset();
    const attempt = ++this.attempt;
    if (!recordingSupported()) {
      this.set({ error: 'unsupported' });
      return;
    }
    this.set({ status: 'starting' });
    try {
      const stream = await navigator.mediaDevices.getUserMedia({
        audio: { channelCount: 1, echoCancellation: true, noiseSuppression: true, autoGainControl: true },
      });
      if (attempt !== this.attempt) {
        for (const track of stream.getTracks()) track.stop();
        return;
      }
      this.stream = stream;
      const context = new AudioContext();
      this.context = context;
      if (context.state === 'suspended') await context.resume();
      const source = context.createMediaStreamSource(stream);
      const analyser = context.createAnalyser();
      analyser.fftSize = 1024;
      analyser.smoothingTimeConstant = 0.4;
      source.connect(analyser);
      this.analyser = analyser;
      const recorder = new Recorder({
        encoderPath,
        sourceNode: source,
        encoderSampleRate: OPUS_RATE,
        numberOfChannels: 1,
        encoderApplication: 2048,
        encoderBitRate: 24_000,
        encoderFrameSize: 20,
        encoderComplexity: 5,
        resampleQuality: 3,
        streamPages: true,
        monitorGain: 0,
        recordingGain: 1,
      });
      recorder.ondataavailable = (page) => this.pages.push(page);
      this.recorder = recorder;
      await recorder.start();
      if (attempt !== this.attempt) return;
      this.lastTick = performance.now();
      this.timer = setInterval(() => this.tick(), TICK_MS);
      this.set({ status: 'recording' });
    } catch (error) {
      if (attempt !== this.attempt) return;
      const name = error instanceof DOMException ? error.name : '';
      this.release();
      this.set({ status: 'idle', error: name === 'NotAllowedError' || name === 'SecurityError' ? 'permission' : 'failed' });
    }
  }

  pause(): void {
    if (this.state.status !== 'recording' || !this.recorder) return;
    void this.recorder.pause();
    this.set({ status: 'paused' });
  }

  resume(): void {
    if (this.state.status !== 'paused' || !this.recorder) return;
    this.recorder.resume();
    this.lastTick = performance.now();
    this.set({ status: 'recording' });
  }

  /** Ends the recording: the encoder's last pages, the file, its length and waveform. */
  async stop(): Promise<void> {
    const recorder = this.recorder;
    if (!recorder || (this.state.status !== 'recording' && this.state.status !== 'paused')) return;
    this.stopTimer();
    await new Promise<void>((resolve) => {
      recorder.onstop = () => resolve();
      recorder.stop();
    });
    const samples = recorder.encodedSamplePosition;
    const durationMs = Math.round(samples > 0 ? (samples / OPUS_RATE) * 1000 : this.state.elapsedMs);
    const blob = new Blob(this.pages as BlobPart[], { type: 'audio/ogg' });
    this.release();
    this.set({
      status: 'stopped',
      durationMs,
      waveform: waveformOf(this.levels, durationMs),
      blob,
      previewUrl: URL.createObjectURL(blob),
    });
  }

  /** Stops the microphone and forgets everything recorded. */
  discard(): void {
    this.attempt += 1;
    this.reset();
  }

  private tick(): void {
    if (this.state.status !== 'recording' || !this.analyser) return;
    const now = performance.now();
    const elapsedMs = Math.min(RECORDING_LIMIT_MS, this.state.elapsedMs + (now - this.lastTick));
    this.lastTick = now;
    const bytes = new Uint8Array(this.analyser.fftSize);
    this.analyser.getByteTimeDomainData(bytes);
    const level = levelOf(bytes);
    this.levels.push(level);
    this.set({ elapsedMs, live: [...this.state.live, level].slice(-LIVE_LEVELS) });
    if (elapsedMs >= RECORDING_LIMIT_MS) void this.stop();
  }

  private stopTimer(): void {
    if (this.timer !== null) clearInterval(this.timer);
    this.timer = null;
  }

  private release(): void {
    this.stopTimer();
    for (const track of this.stream?.getTracks() ?? []) track.stop();
    this.stream = null;
    void this.context?.close().catch(() => undefined);
    this.context = null;
    this.analyser = null;
    this.recorder = null;
  }

  private reset(): void {
    if (this.recorder && (this.state.status === 'recording' || this.state.status === 'paused')) {
      try {
        this.recorder.stop();
      } catch {
        // The encoder may already have ended.
      }
    }
    this.release();
    if (this.state.previewUrl) URL.revokeObjectURL(this.state.previewUrl);
    this.levels = [];
    this.pages = [];
    this.set(IDLE);
  }
}
