/** Whether a picture's bytes hold more than one frame: read from the file's own headers, so
 * that an animated picture is sent marked as one. */

const ascii = (bytes: Uint8Array, at: number, length: number) =>
  String.fromCharCode(...bytes.subarray(at, at + length));

/** WebP: an extended ("VP8X") header whose flags carry the animation bit. */
function webpAnimated(bytes: Uint8Array): boolean | undefined {
  if (ascii(bytes, 0, 4) !== 'RIFF' || ascii(bytes, 8, 4) !== 'WEBP') return undefined;
  if (ascii(bytes, 12, 4) !== 'VP8X') return false;
  return (bytes[20] & 0x02) !== 0;
}

/** Skips a GIF's sub-blocks from `at`; answers the position after the terminator. */
function skipSubBlocks(bytes: Uint8Array, at: number): number {
  while (at < bytes.length && bytes[at] !== 0) at += bytes[at] + 1;
  return at + 1;
}

/** GIF: more than one image descriptor before the trailer. */
function gifAnimated(bytes: Uint8Array): boolean | undefined {
  if (ascii(bytes, 0, 3) !== 'GIF' || bytes.length < 13) return undefined;
  let at = 13;
  if (bytes[10] & 0x80) at += 3 * (1 << ((bytes[10] & 0x07) + 1));
  let images = 0;
  while (at < bytes.length) {
    const marker = bytes[at];
    if (marker === 0x3b) break;
    if (marker === 0x21) {
      at = skipSubBlocks(bytes, at + 2);
    } else if (marker === 0x2c) {
      images += 1;
      if (images > 1) return true;
      const flags = bytes[at + 9];
      at += 10;
      if (flags & 0x80) at += 3 * (1 << ((flags & 0x07) + 1));
      at = skipSubBlocks(bytes, at + 1);
    } else {
      return undefined;
    }
  }
  return false;
}

const PNG_SIGNATURE = [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a];

/** PNG and APNG: an "acTL" chunk before the first "IDAT". */
function pngAnimated(bytes: Uint8Array): boolean | undefined {
  if (!PNG_SIGNATURE.every((byte, index) => bytes[index] === byte)) return undefined;
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  let at = 8;
  while (at + 8 <= bytes.length) {
    const length = view.getUint32(at);
    const type = ascii(bytes, at + 4, 4);
    if (type === 'acTL') return true;
    if (type === 'IDAT') return false;
    at += 12 + length;
  }
  return false;
}

/** True or false where the type's headers tell; undefined for other types and unreadable files. */
export function detectAnimation(bytes: Uint8Array, mimetype: string): boolean | undefined {
  try {
    switch (mimetype.toLowerCase()) {
      case 'image/webp':
        return webpAnimated(bytes);
      case 'image/gif':
        return gifAnimated(bytes);
      case 'image/png':
      case 'image/apng':
        return pngAnimated(bytes);
      default:
        return undefined;
    }
  } catch {
    return undefined;
  }
}
