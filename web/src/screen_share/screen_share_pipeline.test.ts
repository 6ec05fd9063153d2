import { describe, expect, it } from 'vitest';

import { FramePainter, type PictureSurface } from './frame_painter';
import { samplesOf } from './shared_audio_track';
import { SHARED_AUDIO_MAX_CHUNKS, SHARED_AUDIO_PROCESSOR, SHARED_AUDIO_WORKLET } from './shared_audio_worklet';

/** A decoded picture of the given size that records its release. */
function picture(width: number, height: number) {
  const made = { width, height, closed: false, close: () => void (made.closed = true) };
  return made as unknown as ImageBitmap & { closed: boolean };
}

function surface() {
  const drawn: ImageBitmap[] = [];
  const made: PictureSurface & { drawn: ImageBitmap[] } = {
    width: 1280,
    height: 720,
    drawn,
    draw: (bitmap) => drawn.push(bitmap),
  };
  return made;
}

/** A decoder whose answers the test hands out one at a time. */
function heldDecoder() {
  const pending: { bytes: Uint8Array; resolve: (p: ImageBitmap) => void; reject: (e: unknown) => void }[] = [];
  const decode = (bytes: Uint8Array) =>
    new Promise<ImageBitmap>((resolve, reject) => pending.push({ bytes, resolve, reject }));
  return { decode, pending };
}

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

describe('drawing captured pictures', () => {
  it('decodes one picture at a time and drops what arrives meanwhile', async () => {
    const target = surface();
    const { decode, pending } = heldDecoder();
    const painter = new FramePainter(target, decode);

    expect(painter.paint(Uint8Array.of(1))).toBe(true);
    expect(painter.paint(Uint8Array.of(2))).toBe(false);
    expect(pending.map((p) => p.bytes[0])).toEqual([1]);

    const first = picture(1280, 720);
    pending[0].resolve(first);
    await settle();
    expect(target.drawn).toEqual([first]);
    expect(first.closed).toBe(true);
    expect(painter.paint(Uint8Array.of(3))).toBe(true);
  });

  it('follows the size of each picture, as a window that is resized sends them', async () => {
    const target = surface();
    const { decode, pending } = heldDecoder();
    const painter = new FramePainter(target, decode);
    const sizes: [number, number][] = [];
    for (const [width, height] of [
      [800, 600],
      [800, 600],
      [1024, 400],
    ] as const) {
      painter.paint(Uint8Array.of(0));
      pending.at(-1)!.resolve(picture(width, height));
      await settle();
      sizes.push([target.width, target.height]);
    }
    expect(sizes).toEqual([
      [800, 600],
      [800, 600],
      [1024, 400],
    ]);
  });

  it('skips a picture that does not decode and takes the next one', async () => {
    const target = surface();
    const { decode, pending } = heldDecoder();
    const painter = new FramePainter(target, decode);
    painter.paint(Uint8Array.of(0xba, 0xd));
    pending[0].reject(new DOMException('The source image could not be decoded.', 'InvalidStateError'));
    await settle();
    expect(target.drawn).toEqual([]);
    expect([target.width, target.height]).toEqual([1280, 720]);
    expect(painter.paint(Uint8Array.of(0xff, 0xd8))).toBe(true);
  });
});

/** Runs the worklet's own source text with stand-ins for the worklet scope. */
function loadProcessor() {
  const registered: Record<string, new () => unknown> = {};
  class AudioWorkletProcessor {
    port: { onmessage: ((event: { data: unknown }) => void) | null } = { onmessage: null };
  }
  new Function('AudioWorkletProcessor', 'registerProcessor', SHARED_AUDIO_WORKLET)(
    AudioWorkletProcessor,
    (name: string, processor: new () => unknown) => {
      registered[name] = processor;
    },
  );
  const processor = new registered[SHARED_AUDIO_PROCESSOR]() as AudioWorkletProcessor & {
    process(inputs: Float32Array[][], outputs: Float32Array[][]): boolean;
  };
  const post = (...samples: number[]) => processor.port.onmessage!({ data: Float32Array.from(samples) });
  /** Plays one block of `frames` sample frames; answers [left, right]. */
  const play = (frames: number) => {
    const left = new Float32Array(frames).fill(9);
    const right = new Float32Array(frames).fill(9);
    expect(processor.process([], [[left, right]])).toBe(true);
    return [[...left], [...right]];
  };
  return { post, play };
}

describe('the shared-sound worklet', () => {
  it('plays interleaved chunks in order across blocks, then silence', () => {
    const { post, play } = loadProcessor();
    post(0.1, -0.1, 0.2, -0.2, 0.3, -0.3);
    post(0.4, -0.4);
    const round = (values: number[]) => values.map((value) => Math.round(value * 10) / 10);
    expect(play(3).map(round)).toEqual([
      [0.1, 0.2, 0.3],
      [-0.1, -0.2, -0.3],
    ]);
    expect(play(3).map(round)).toEqual([
      [0.4, 0, 0],
      [-0.4, 0, 0],
    ]);
  });

  it('keeps only the newest chunks so the sound cannot lag far behind', () => {
    const { post, play } = loadProcessor();
    for (let chunk = 0; chunk < SHARED_AUDIO_MAX_CHUNKS + 5; chunk++) post(chunk, chunk);
    expect(play(1)[0]).toEqual([5]);
  });

  it('ignores chunks without a whole sample frame, and a trailing half frame', () => {
    const { post, play } = loadProcessor();
    post();
    post(0.5);
    post(0.25, 0.75, 0.5);
    post(1, 1);
    expect(play(3)).toEqual([
      [0.25, 1, 0],
      [0.75, 1, 0],
    ]);
  });
});

describe('chunk bytes as samples', () => {
  it('reads floats whether or not the bytes start on a sample boundary', () => {
    const samples = Float32Array.of(0.5, -0.25, 1);
    const aligned = new Uint8Array(samples.buffer);
    expect([...samplesOf(aligned)]).toEqual([0.5, -0.25, 1]);

    const shifted = new Uint8Array(aligned.byteLength + 3);
    shifted.set(aligned, 1);
    expect([...samplesOf(shifted.subarray(1, 1 + aligned.byteLength))]).toEqual([0.5, -0.25, 1]);
    // A partial sample at the end is left out rather than failing the chunk.
    expect([...samplesOf(shifted.subarray(1, 1 + aligned.byteLength - 2))]).toEqual([0.5, -0.25]);
  });
});
