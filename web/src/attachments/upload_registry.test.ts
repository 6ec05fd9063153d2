import { describe, expect, it, vi } from 'vitest';

import type { RoomTimeline } from '../rpc';
import { UploadCancelled, type UploadProgress } from './core_upload';
import { UploadRegistry, type UploadDeps } from './upload_registry';

interface PendingUpload {
  progress(value: UploadProgress): void;
  resolve(source: unknown): void;
  reject(error: Error): void;
  signal: AbortSignal;
}

/** A registry whose uploads wait until the test settles them. */
function registry() {
  const pending: PendingUpload[] = [];
  const deps: UploadDeps = {
    readBytes: async (file) => new Uint8Array(await file.arrayBuffer()),
    measure: async () => ({ thumbnail: null }),
    upload: (_timeline, _bytes, _type, onProgress, signal) =>
      new Promise((resolve, reject) => {
        pending.push({ progress: onProgress, resolve, reject, signal });
        signal.addEventListener('abort', () => reject(new UploadCancelled()));
      }),
  };
  const uploads = new UploadRegistry(deps);
  const timeline = Promise.resolve({} as RoomTimeline);
  const started = async (count: number) => vi.waitFor(() => expect(pending).toHaveLength(count));
  return { uploads, pending, timeline, started };
}

const file = (name = 'a.txt', size = 4) => new File(['x'.repeat(size)], name, { type: 'text/plain' });

describe('UploadRegistry', () => {
  it('reports progress, then keeps the done upload for the id', async () => {
    const { uploads, pending, timeline, started } = registry();
    const record = uploads.start('a', file(), timeline);
    await started(1);
    pending[0].progress({ current: 1, total: 4 });
    expect(uploads.get('a')?.progress).toBe(0.25);
    pending[0].progress({ current: 3, total: 0 });
    expect(uploads.get('a')?.progress).toBe(0.25);
    pending[0].resolve('mxc://server/a');
    await expect(record.result).resolves.toMatchObject({ source: 'mxc://server/a', size: 4, thumbnail: null });
    expect(uploads.get('a')).toMatchObject({ status: 'done', progress: 1 });
    expect(uploads.start('a', file(), timeline)).toBe(record);
  });

  it('keeps a failed upload as an error and replaces it on the next start; the old one no longer speaks', async () => {
    const { uploads, pending, timeline, started } = registry();
    const first = uploads.start('a', file(), timeline);
    await started(1);
    pending[0].reject(new Error('server said no'));
    await expect(first.result).rejects.toThrow('server said no');
    expect(uploads.get('a')).toMatchObject({ status: 'error', error: 'server said no' });

    const second = uploads.start('a', file(), timeline);
    expect(second).not.toBe(first);
    await started(2);
    pending[0].progress({ current: 1, total: 1 });
    expect(uploads.get('a')?.progress).toBe(0);
    pending[1].resolve('mxc://server/b');
    await expect(second.result).resolves.toMatchObject({ source: 'mxc://server/b' });
  });

  it('cancels on forget: the upload is aborted, the record gone, and the result says so', async () => {
    const { uploads, pending, timeline, started } = registry();
    const listener = vi.fn();
    uploads.subscribe('a', listener);
    const record = uploads.start('a', file(), timeline);
    await started(1);
    uploads.forget('a');
    expect(pending[0].signal.aborted).toBe(true);
    await expect(record.result).rejects.toThrow('Upload cancelled');
    expect(uploads.get('a')).toBeUndefined();
    expect(listener).toHaveBeenCalled();
  });
});
