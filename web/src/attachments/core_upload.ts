/** One upload through a room's timeline: the core encrypts it for an encrypted room, reports
 * how far it has come, and stops when the page's signal aborts it. */
import { coreRpc, type RoomTimeline } from '../rpc';

export interface UploadProgress {
  current: number;
  total: number;
}

export type Uploader = (
  timeline: RoomTimeline,
  bytes: Uint8Array,
  mimetype: string,
  onProgress: (progress: UploadProgress) => void,
  signal: AbortSignal,
) => Promise<unknown>;

export class UploadCancelled extends Error {
  constructor() {
    super('Upload cancelled');
    this.name = 'UploadCancelled';
  }
}

export const uploadThroughCore: Uploader = async (timeline, bytes, mimetype, onProgress, signal) => {
  if (signal.aborted) throw new UploadCancelled();
  const listener = coreRpc.progressListener((value) => onProgress(value as UploadProgress));
  const abort = () => listener.stop();
  signal.addEventListener('abort', abort, { once: true });
  try {
    return await timeline.uploadFile(bytes, mimetype, listener.ref);
  } catch (error) {
    if (signal.aborted) throw new UploadCancelled();
    throw error;
  } finally {
    signal.removeEventListener('abort', abort);
    listener.release();
  }
};
