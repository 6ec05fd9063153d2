/** Adding image files to a pack: refusing other formats, naming each by its file, uploading
 * them in parallel, and noting their size, type and whether they move. */
import type { HalvorClient } from '../../rpc';
import { isAnimated } from '../animation';
import { ACCEPTED_TYPES, shortcodeForFile, type StoredImage } from './pack_content';
import { decodedSize } from '../measure_image';

export function isAcceptedImage(file: File): boolean {
  return ACCEPTED_TYPES.includes(file.type);
}

export async function uploadImage(client: HalvorClient, file: File): Promise<StoredImage> {
  const bytes = new Uint8Array(await file.arrayBuffer());
  const mimetype = file.type || 'image/png';
  const [url, size] = await Promise.all([client.uploadMedia<string>(bytes, mimetype), decodedSize(file)]);
  const animated = isAnimated(bytes);
  return {
    url,
    mimetype,
    info: { ...(size ?? {}), size: bytes.byteLength, mimetype, ...(animated !== null ? { is_animated: animated } : {}) },
  };
}

/** The accepted files, each with the shortcode it will get after the taken ones. */
export function namedFiles(files: readonly File[], taken: ReadonlySet<string>): { accepted: { file: File; shortcode: string }[]; skipped: number } {
  const codes = new Set(taken);
  const accepted: { file: File; shortcode: string }[] = [];
  for (const file of files) {
    if (!isAcceptedImage(file)) continue;
    const shortcode = shortcodeForFile(file.name, codes);
    codes.add(shortcode);
    accepted.push({ file, shortcode });
  }
  return { accepted, skipped: files.length - accepted.length };
}
