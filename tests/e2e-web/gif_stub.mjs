// A loopback stand-in for the GIF search service: static answers under /gif-stub/ of the page
// folder the dev host serves (trending and search answer the same list), and the GIFs they
// name, drawn here: two frames of a coloured disc, so the page sees an animated GIF.
import fs from 'node:fs';
import path from 'node:path';

export const GIF_STUB_BASE = '/gif-stub/v1/gifs';
export const GIF_STUB_KEY = 'e2e-loopback-key';

/** Image data of one frame with a fixed 3-bit code size: a clear code before every pair of
 * pixels keeps the decoder's table from growing. */
function frameData(indices) {
  const codes = [];
  for (let i = 0; i < indices.length; i += 2) codes.push(4, ...indices.slice(i, i + 2));
  codes.push(5);
  const bytes = [];
  let buffer = 0;
  let bits = 0;
  for (const code of codes) {
    buffer |= code << bits;
    bits += 3;
    while (bits >= 8) {
      bytes.push(buffer & 0xff);
      buffer >>= 8;
      bits -= 8;
    }
  }
  if (bits > 0) bytes.push(buffer & 0xff);
  const blocks = [2];
  for (let i = 0; i < bytes.length; i += 255) blocks.push(Math.min(255, bytes.length - i), ...bytes.slice(i, i + 255));
  blocks.push(0);
  return blocks;
}

function disc(size, radius) {
  const centre = (size - 1) / 2;
  return Array.from({ length: size * size }, (_, i) => {
    const x = (i % size) - centre;
    const y = Math.floor(i / size) - centre;
    return x * x + y * y <= radius * radius ? 1 : 0;
  });
}

export function animatedGif(size = 32, [r, g, b] = [0x3d, 0x8b, 0xfd]) {
  const word = (n) => [n & 0xff, n >> 8];
  const palette = [0x20, 0x22, 0x28, r, g, b, 0xff, 0xff, 0xff, 0, 0, 0];
  const frame = (indices) => [0x21, 0xf9, 4, 0, 30, 0, 0, 0, 0x2c, 0, 0, 0, 0, ...word(size), ...word(size), 0, ...frameData(indices)];
  const loop = [0x21, 0xff, 11, ...Buffer.from('NETSCAPE2.0'), 3, 1, 0, 0, 0];
  return Buffer.from([
    ...Buffer.from('GIF89a'),
    ...word(size),
    ...word(size),
    0x81,
    0,
    0,
    ...palette,
    ...loop,
    ...frame(disc(size, size * 0.42)),
    ...frame(disc(size, size * 0.25)),
    0x3b,
  ]);
}

export const STUB_GIFS = [
  { id: 'blue', title: 'Blue disc', colour: [0x3d, 0x8b, 0xfd] },
  { id: 'green', title: 'Green disc', colour: [0x2e, 0xb8, 0x72] },
  { id: 'orange', title: 'Orange disc', colour: [0xf5, 0x8a, 0x1f] },
];

/** Writes the answers and the GIFs into the page folder. */
export function writeGifStub(pageDir) {
  const base = path.join(pageDir, GIF_STUB_BASE);
  const media = path.join(pageDir, 'gif-stub/media');
  fs.mkdirSync(base, { recursive: true });
  fs.mkdirSync(media, { recursive: true });
  const data = STUB_GIFS.map(({ id, title, colour }) => {
    fs.writeFileSync(path.join(media, `${id}.gif`), animatedGif(32, colour));
    const image = { url: `/gif-stub/media/${id}.gif`, width: '200', height: '200' };
    return { id, title, images: { downsized: image, original: image, fixed_width: image, fixed_height: image } };
  });
  const answer = JSON.stringify({ data });
  fs.writeFileSync(path.join(base, 'trending'), answer);
  fs.writeFileSync(path.join(base, 'search'), answer);
}
