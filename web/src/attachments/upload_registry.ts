/** The page's uploads of chosen files, keyed by attachment id. An upload starts as soon as a
 * file is added, so that sending waits only for what is still missing; views follow one id. */
import type { RoomTimeline } from '../rpc';
import { UploadCancelled, uploadThroughCore, type Uploader } from './core_upload';
import { isImage, isSvg, isVideo, measureMedia, type MediaFacts } from './media_facts';

export type UploadStatus = 'uploading' | 'done' | 'error';

export interface UploadedThumbnail {
  source: unknown;
  mimetype: string;
  width: number;
  height: number;
  size: number;
}

export interface UploadResult {
  source: unknown;
  size: number;
  width?: number;
  height?: number;
  durationMs?: number;
  isAnimated?: boolean;
  thumbnail: UploadedThumbnail | null;
}

export interface UploadRecord {
  status: UploadStatus;
  progress: number;
  error: string | null;
  controller: AbortController;
  result: Promise<UploadResult>;
}

export interface UploadDeps {
  upload: Uploader;
  measure(file: File, bytes: Uint8Array): Promise<MediaFacts>;
  readBytes(file: File, signal: AbortSignal): Promise<Uint8Array>;
}

export class UploadError extends Error {}

async function readFileBytes(file: File, signal: AbortSignal): Promise<Uint8Array> {
  if (signal.aborted) throw new UploadCancelled();
  let buffer: ArrayBuffer;
  try {
    buffer = await file.arrayBuffer();
  } catch {
    throw new UploadError('Could not read the file');
  }
  if (signal.aborted) throw new UploadCancelled();
  return new Uint8Array(buffer);
}

const DEFAULT_DEPS: UploadDeps = { upload: uploadThroughCore, measure: measureMedia, readBytes: readFileBytes };

export class UploadRegistry {
  private readonly records = new Map<string, UploadRecord>();
  private readonly listeners = new Map<string, Set<() => void>>();

  constructor(private readonly deps: UploadDeps = DEFAULT_DEPS) {}

  get(id: string): UploadRecord | undefined {
    return this.records.get(id);
  }

  /** Calls `listener` on every change of the id's record; answers the unsubscribe. */
  subscribe(id: string, listener: () => void): () => void {
    let set = this.listeners.get(id);
    if (!set) this.listeners.set(id, (set = new Set()));
    set.add(listener);
    return () => set.delete(listener);
  }

  /** Starts the file's upload, or answers the one already running or done for the id; an
   * upload that failed is tried again. */
  start(id: string, file: File, timeline: Promise<RoomTimeline>): UploadRecord {
    const existing = this.records.get(id);
    if (existing && existing.status !== 'error') return existing;
    const controller = new AbortController();
    const record: UploadRecord = {
      status: 'uploading',
      progress: 0,
      error: null,
      controller,
      result: Promise.resolve(null as unknown as UploadResult),
    };
    record.result = this.run(id, record, file, timeline);
    // The result is awaited by the send; a failure is kept in the record, never unhandled.
    record.result.catch(() => undefined);
    this.records.set(id, record);
    this.notify(id);
    return record;
  }

  /** Stops the id's upload and forgets it. */
  forget(id: string): void {
    const record = this.records.get(id);
    if (!record) return;
    this.records.delete(id);
    record.controller.abort();
    this.notify(id);
  }

  private update(id: string, record: UploadRecord, change: Partial<UploadRecord>): void {
    // A replaced or forgotten upload no longer speaks for the id.
    if (this.records.get(id) !== record) return;
    Object.assign(record, change);
    this.notify(id);
  }

  private notify(id: string): void {
    for (const listener of this.listeners.get(id) ?? []) listener();
  }

  private async run(id: string, record: UploadRecord, file: File, timelineOpening: Promise<RoomTimeline>): Promise<UploadResult> {
    const signal = record.controller.signal;
    const mimetype = file.type || 'application/octet-stream';
    try {
      const [bytes, timeline] = await Promise.all([this.deps.readBytes(file, signal), timelineOpening]);
      const facts = await this.deps.measure(file, bytes).catch((): MediaFacts => ({ thumbnail: null }));
      if (signal.aborted) throw new UploadCancelled();
      const source = await this.deps.upload(timeline, bytes, mimetype, ({ current, total }) => {
        if (total > 0) this.update(id, record, { progress: Math.min(1, current / total) });
      }, signal);
      if (signal.aborted) throw new UploadCancelled();
      const thumbnail = facts.thumbnail ? await this.uploadThumbnail(timeline, facts.thumbnail, signal).catch(() => null) : null;
      if (signal.aborted) throw new UploadCancelled();
      const result: UploadResult = {
        source,
        size: file.size,
        width: facts.width,
        height: facts.height,
        durationMs: facts.durationMs,
        isAnimated: facts.isAnimated,
        thumbnail,
      };
      this.update(id, record, { status: 'done', progress: 1 });
      return result;
    } catch (error) {
      const cancelled = error instanceof UploadCancelled || signal.aborted;
      const message = cancelled ? 'Upload cancelled' : error instanceof Error ? error.message : String(error);
      if (!cancelled) this.update(id, record, { status: 'error', error: message });
      throw cancelled ? new UploadCancelled() : error;
    }
  }

  private async uploadThumbnail(timeline: RoomTimeline, thumbnail: MediaFacts['thumbnail'] & object, signal: AbortSignal): Promise<UploadedThumbnail> {
    const bytes = new Uint8Array(await thumbnail.blob.arrayBuffer());
    const source = await this.deps.upload(timeline, bytes, thumbnail.mimetype, () => undefined, signal);
    return { source, mimetype: thumbnail.mimetype, width: thumbnail.width, height: thumbnail.height, size: bytes.length };
  }
}

/** The page's one registry. */
export const uploads = new UploadRegistry();

/** Which measurements a file of the type carries when sent. */
export function sendsMediaFacts(type: string): { size: boolean; duration: boolean; spoiler: boolean } {
  const picture = isImage(type) && !isSvg(type);
  return { size: picture || isVideo(type), duration: isVideo(type), spoiler: picture || isVideo(type) };
}
