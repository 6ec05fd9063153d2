/** The natural size and type of an image at an object address; null when it cannot be decoded. */
export async function measureImage(src: string): Promise<{ w: number; h: number; mimetype: string | null; size: number | null } | null> {
  try {
    const blob = await (await fetch(src)).blob();
    const bitmap = await createImageBitmap(blob);
    const measured = { w: bitmap.width, h: bitmap.height, mimetype: blob.type || null, size: blob.size };
    bitmap.close();
    return measured;
  } catch {
    return null;
  }
}
