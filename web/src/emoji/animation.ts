/** Whether an image's bytes hold an animation: WebP with the animation flag of its extended
 * header, GIF with more than one frame, PNG or APNG with an animation-control chunk before the
 * first image data. Null when the format is none of these or the bytes end early. */

const ascii = (bytes: Uint8Array, at: number, length: number) => String.fromCharCode(...bytes.subarray(at, at + length));

function webpAnimated(bytes: Uint8Array): boolean | null {
  if (bytes.length < 21 || ascii(bytes, 0, 4) !== 'RIFF' || ascii(bytes, 8, 4) !== 'WEBP') return null;
  if (ascii(bytes, 12, 4) !== 'VP8X') return false;
  return (bytes[20] & 0x02) !== 0;
}

function pngAnimated(bytes: Uint8Array): boolean | null {
  const signature = [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a];
  if (bytes.length < 8 || signature.some((byte, i) => bytes[i] !== byte)) return null;
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  for (let at = 8; at + 8 <= bytes.length; ) {
    const length = view.getUint32(at);
    const type = ascii(bytes, at + 4, 4);
    if (type === 'acTL') return true;
    if (type === 'IDAT' || type === 'IEND') return false;
    at += 12 + length;
  }
  return null;
}

/** Walks the GIF's blocks and counts image descriptors. */
function gifAnimated(bytes: Uint8Array): boolean | null {
  if (bytes.length < 13 || ascii(bytes, 0, 3) !== 'GIF') return null;
  let at = 13;
  if (bytes[10] & 0x80) at += 3 * (1 << ((bytes[10] & 0x07) + 1));
  const skipSubBlocks = () => {
    while (at < bytes.length && bytes[at] !== 0) at += bytes[at] + 1;
    at += 1;
  };
  let frames = 0;
  while (at < bytes.length) {
    const block = bytes[at];
    if (block === 0x3b) return frames > 1;
    if (block === 0x21) {
      at += 2;
      skipSubBlocks();
    } else if (block === 0x2c) {
      frames += 1;
      if (frames > 1) return true;
      if (at + 10 > bytes.length) return null;
      const flags = bytes[at + 9];
      at += 10;
      if (flags & 0x80) at += 3 * (1 << ((flags & 0x07) + 1));
      at += 1;
      skipSubBlocks();
    } else {
      return null;
    }
  }
  return frames > 1 ? true : null;
}

export function isAnimated(bytes: Uint8Array): boolean | null {
  return webpAnimated(bytes) ?? pngAnimated(bytes) ?? gifAnimated(bytes);
}
