/** What the page measures of a chosen file before sending it: a picture's size, a video's frame
 * size and length, and a small preview picture of at most 800 pixels on its longer side. */
import { detectAnimation } from './animation';

export const THUMBNAIL_SIDE = 800;
const VIDEO_DATA_WAIT_MS = 6_000;
const VIDEO_SEEK_WAIT_MS = 3_000;

export interface Thumbnail {
  blob: Blob;
  mimetype: string;
  width: number;
  height: number;
}

export interface MediaFacts {
  width?: number;
  height?: number;
  durationMs?: number;
  isAnimated?: boolean;
  thumbnail: Thumbnail | null;
}

const THUMBNAILED_IMAGES = ['image/jpeg', 'image/png', 'image/gif', 'image/apng', 'image/webp', 'image/avif'];
const LOSSLESS_SOURCES = ['image/gif', 'image/apng', 'image/png', 'image/webp'];

export const isSvg = (type: string) => type.toLowerCase() === 'image/svg+xml';
export const isImage = (type: string) => type.toLowerCase().startsWith('image/');
export const isVideo = (type: string) => type.toLowerCase().startsWith('video/');
export const isAudio = (type: string) => type.toLowerCase().startsWith('audio/');

/** A size scaled so that its longer side is at most `side`, each side at least one pixel. */
export function fitWithin(width: number, height: number, side = THUMBNAIL_SIDE): { width: number; height: number } {
  const scale = Math.min(1, side / Math.max(width, height));
  return { width: Math.max(1, Math.round(width * scale)), height: Math.max(1, Math.round(height * scale)) };
}

function drawScaled(source: CanvasImageSource, width: number, height: number, mimetype: string): Promise<Thumbnail | null> {
  const size = fitWithin(width, height);
  const canvas = document.createElement('canvas');
  canvas.width = size.width;
  canvas.height = size.height;
  const context = canvas.getContext('2d');
  if (!context) return Promise.resolve(null);
  context.drawImage(source, 0, 0, size.width, size.height);
  return new Promise((resolve) =>
    canvas.toBlob((blob) => resolve(blob ? { blob, mimetype, ...size } : null), mimetype, 0.8),
  );
}

function loadImage(url: string): Promise<HTMLImageElement> {
  return new Promise((resolve, reject) => {
    const image = new Image();
    image.onload = () => resolve(image);
    image.onerror = () => reject(new Error('the picture could not be read'));
    image.src = url;
  });
}

/** Waits for one of the element's events, or fails after `ms` naming the awaited event. */
function eventOf(element: HTMLMediaElement, name: string, ms: number): Promise<void> {
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => (element.removeEventListener(name, done), reject(new Error(`Timed out waiting for ${name}`))), ms);
    function done() {
      clearTimeout(timer);
      resolve();
    }
    element.addEventListener(name, done, { once: true });
  });
}

async function imageFacts(file: File, bytes: Uint8Array): Promise<MediaFacts> {
  const type = file.type.toLowerCase();
  const url = URL.createObjectURL(file);
  try {
    const image = await loadImage(url);
    const width = image.naturalWidth;
    const height = image.naturalHeight;
    const wantsThumbnail = THUMBNAILED_IMAGES.includes(type) && Math.max(width, height) > THUMBNAIL_SIDE;
    const thumbnail = wantsThumbnail
      ? await drawScaled(image, width, height, LOSSLESS_SOURCES.includes(type) ? 'image/png' : 'image/jpeg').catch(() => null)
      : null;
    return { width, height, isAnimated: detectAnimation(bytes, type), thumbnail };
  } catch {
    return { isAnimated: detectAnimation(bytes, type), thumbnail: null };
  } finally {
    URL.revokeObjectURL(url);
  }
}

/** The video's length in seconds. A recording written as it was made (a browser's own WebM)
 * states none: seeking past its end makes the element read it. */
async function knownDuration(video: HTMLVideoElement): Promise<number> {
  if (Number.isFinite(video.duration)) return video.duration;
  const changed = eventOf(video, 'durationchange', VIDEO_SEEK_WAIT_MS);
  video.currentTime = Number.MAX_SAFE_INTEGER;
  await changed.catch(() => undefined);
  const duration = Number.isFinite(video.duration) ? video.duration : 0;
  const back = eventOf(video, 'seeked', VIDEO_SEEK_WAIT_MS);
  video.currentTime = 0;
  await back.catch(() => undefined);
  return duration;
}

async function videoFacts(file: File): Promise<MediaFacts> {
  const url = URL.createObjectURL(file);
  const video = document.createElement('video');
  video.muted = true;
  video.preload = 'auto';
  video.playsInline = true;
  try {
    const loaded = eventOf(video, 'loadeddata', VIDEO_DATA_WAIT_MS);
    video.src = url;
    await loaded;
    const duration = await knownDuration(video);
    // A frame a little way in says more than the first, which is often black.
    const target = Math.min(duration * 0.1, 1);
    if (target > 0) {
      const seeked = eventOf(video, 'seeked', VIDEO_SEEK_WAIT_MS);
      video.currentTime = target;
      await seeked.catch(() => undefined);
    }
    const width = video.videoWidth;
    const height = video.videoHeight;
    const thumbnail = width > 0 && height > 0 ? await drawScaled(video, width, height, 'image/jpeg').catch(() => null) : null;
    return { width: width || undefined, height: height || undefined, durationMs: Math.round(duration * 1000), thumbnail };
  } catch {
    // Without a readable video the file is sent without its measurements.
    return { thumbnail: null };
  } finally {
    video.removeAttribute('src');
    video.load();
    URL.revokeObjectURL(url);
  }
}

/** Measures what can be measured of the file; a failure leaves out only the measurements. */
export function measureMedia(file: File, bytes: Uint8Array): Promise<MediaFacts> {
  const type = file.type.toLowerCase();
  if (isImage(type) && !isSvg(type)) return imageFacts(file, bytes);
  if (isVideo(type)) return videoFacts(file);
  return Promise.resolve({ thumbnail: null });
}
