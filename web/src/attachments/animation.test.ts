import { describe, expect, it } from 'vitest';

import { detectAnimation } from './animation';

const bytes = (...parts: (string | number[])[]) =>
  new Uint8Array(parts.flatMap((part) => (typeof part === 'string' ? [...part].map((c) => c.charCodeAt(0)) : part)));

const u32 = (value: number) => [(value >>> 24) & 255, (value >>> 16) & 255, (value >>> 8) & 255, value & 255];
const pngChunk = (type: string, length = 0) => [...u32(length), ...[...type].map((c) => c.charCodeAt(0)), ...new Array(length + 4).fill(0)];
const PNG = [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a];

/** A GIF with no global colour table and `frames` one-pixel images. */
function gif(frames: number): Uint8Array {
  const image = [0x2c, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0x02, 0x02, 0x44, 0x01, 0x00];
  const control = [0x21, 0xf9, 0x04, 0, 0, 0, 0, 0x00];
  const body = Array.from({ length: frames }, () => [...control, ...image]).flat();
  return bytes('GIF89a', [1, 0, 1, 0, 0, 0, 0], body, [0x3b]);
}

describe('detectAnimation', () => {
  it.each([
    ['an animated WebP', bytes('RIFF', [0, 0, 0, 0], 'WEBP', 'VP8X', [0, 0, 0, 0], [0x02]), 'image/webp', true],
    ['a still extended WebP', bytes('RIFF', [0, 0, 0, 0], 'WEBP', 'VP8X', [0, 0, 0, 0], [0x10]), 'image/webp', false],
    ['a simple WebP', bytes('RIFF', [0, 0, 0, 0], 'WEBP', 'VP8 ', [0, 0, 0, 0, 0]), 'image/webp', false],
    ['a GIF of two frames', gif(2), 'image/gif', true],
    ['a GIF of one frame', gif(1), 'image/gif', false],
    ['an APNG', bytes(PNG, pngChunk('IHDR', 13), pngChunk('acTL', 8), pngChunk('IDAT', 2)), 'image/png', true],
    ['a PNG with acTL after its data', bytes(PNG, pngChunk('IHDR', 13), pngChunk('IDAT', 2), pngChunk('acTL', 8)), 'image/apng', false],
    ['a JPEG', bytes([0xff, 0xd8, 0xff]), 'image/jpeg', undefined],
    ['a PNG type that is not a PNG', bytes('not a picture'), 'image/png', undefined],
  ])('%s', (_name, data, type, expected) => {
    expect(detectAnimation(data, type)).toBe(expected);
  });
});
