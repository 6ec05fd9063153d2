/** Decoding an image to learn its natural size. */

/** Width and height of the image in the bytes; null when the browser cannot decode it. */
export async function decodedSize(blob: Blob): Promise<{ w: number; h: number } | null> {
  try {
    const bitmap = await createImageBitmap(blob);
    const size = { w: bitmap.width, h: bitmap.height };
    bitmap.close();
    return size;
  } catch {
    return null;
  }
}

/** The natural size, type and length of an image at an object address; null when it cannot be
 * fetched or decoded. */
export async function measureImage(src: string): Promise<{ w: number; h: number; mimetype: string | null; size: number } | null> {
  try {
    const blob = await (await fetch(src)).blob();
    const size = await decodedSize(blob);
    return size && { ...size, mimetype: blob.type || null, size: blob.size };
  } catch {
    return null;
  }
}
