/** Still pictures of the first frame of animated images, drawn once per image address and kept
 * as object addresses (at most 500; the oldest is released first). */

export const STILL_FRAME_LIMIT = 500;

/** Types that may move: shown as a still until the person points at them. */
const ANIMATED_TYPES = new Set(['image/gif', 'image/webp', 'image/apng', 'image/avif']);
/** Sources whose still keeps transparency as PNG; other stills are JPEG. */
const PNG_SOURCES = new Set(['image/gif', 'image/apng', 'image/png', 'image/webp']);

export function mayBeAnimated(isAnimated: boolean, mimeType: string | null): boolean {
  return isAnimated || ANIMATED_TYPES.has((mimeType ?? '').toLowerCase().split(';')[0].trim());
}

export function stillTypeFor(mimeType: string | null): 'image/png' | 'image/jpeg' {
  return PNG_SOURCES.has((mimeType ?? '').toLowerCase().split(';')[0].trim()) ? 'image/png' : 'image/jpeg';
}

/** Object addresses by image address, oldest first. */
export class StillFrameCache {
  private readonly urls = new Map<string, string>();

  constructor(
    private readonly limit = STILL_FRAME_LIMIT,
    private readonly revoke: (url: string) => void = (url) => URL.revokeObjectURL(url),
  ) {}

  get(key: string): string | null {
    return this.urls.get(key) ?? null;
  }

  set(key: string, url: string): void {
    const old = this.urls.get(key);
    if (old !== undefined) {
      this.urls.delete(key);
      if (old !== url) this.revoke(old);
    } else if (this.urls.size >= this.limit) {
      const [oldestKey, oldestUrl] = this.urls.entries().next().value!;
      this.urls.delete(oldestKey);
      this.revoke(oldestUrl);
    }
    this.urls.set(key, url);
  }

  get size(): number {
    return this.urls.size;
  }
}

const cache = new StillFrameCache();
const pending = new Map<string, Promise<string | null>>();

function decoded(src: string): Promise<HTMLImageElement> {
  return new Promise((resolve, reject) => {
    const image = new Image();
    image.onload = () => resolve(image);
    image.onerror = () => reject(new Error('the image could not be read'));
    image.src = src;
  });
}

async function drawStill(src: string, mimeType: string | null): Promise<string | null> {
  const image = await decoded(src);
  const canvas = document.createElement('canvas');
  canvas.width = image.naturalWidth;
  canvas.height = image.naturalHeight;
  const context = canvas.getContext('2d');
  if (!context || canvas.width === 0 || canvas.height === 0) return null;
  context.drawImage(image, 0, 0);
  const blob = await new Promise<Blob | null>((resolve) => canvas.toBlob(resolve, stillTypeFor(mimeType)));
  return blob ? URL.createObjectURL(blob) : null;
}

/** The still of the image at `src` (an object address), or null when it cannot be drawn. */
export function stillFrameOf(src: string, mimeType: string | null): Promise<string | null> {
  const known = cache.get(src);
  if (known) return Promise.resolve(known);
  const running = pending.get(src);
  if (running) return running;
  const work = drawStill(src, mimeType)
    .then((still) => {
      if (still) cache.set(src, still);
      return still;
    })
    .catch(() => null)
    .finally(() => pending.delete(src));
  pending.set(src, work);
  return work;
}
