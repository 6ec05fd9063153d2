/** The media types the page shows inline; anything else is handed out as an opaque download. */
const INLINE_TYPES = new Set([
  'image/jpeg',
  'image/gif',
  'image/png',
  'image/apng',
  'image/webp',
  'image/avif',
  'video/mp4',
  'video/webm',
  'video/ogg',
  'video/quicktime',
  'audio/mp4',
  'audio/webm',
  'audio/aac',
  'audio/mpeg',
  'audio/ogg',
  'audio/wave',
  'audio/wav',
  'audio/x-wav',
  'audio/x-pn-wav',
  'audio/flac',
  'audio/x-flac',
]);

export const OPAQUE_TYPE = 'application/octet-stream';

/** The type without parameters, trimmed and in lower case, when it may be shown inline; else
 * "application/octet-stream". */
export function inlineMediaType(type: string | null | undefined): string {
  const bare = (type ?? '').split(';')[0].trim().toLowerCase();
  return INLINE_TYPES.has(bare) ? bare : OPAQUE_TYPE;
}
