import { afterEach, describe, expect, it, vi } from 'vitest';

import { BLOB_BYTES_LIMIT, cachedBlobBytes, clearBlobUrls, getCachedBlobUrl, holdBlobUrl, rememberBlobUrl } from './blob_url_cache';

describe('the object address cache', () => {
  afterEach(() => {
    clearBlobUrls();
    vi.restoreAllMocks();
  });

  it('lets go of the oldest media nobody shows once the blobs outgrow their bytes, never of shown ones', () => {
    const revoked: string[] = [];
    vi.spyOn(URL, 'revokeObjectURL').mockImplementation((url) => void revoked.push(url));
    const quarter = BLOB_BYTES_LIMIT / 4;
    rememberBlobUrl('a', 'blob:a', 'image/png', quarter);
    rememberBlobUrl('b', 'blob:b', 'image/png', quarter);
    const releaseA = holdBlobUrl('blob:a'); // on screen
    rememberBlobUrl('c', 'blob:c', 'image/png', quarter);
    rememberBlobUrl('d', 'blob:d', 'image/png', quarter);
    expect(revoked).toEqual([]);
    // Over the bytes: the oldest entry nobody holds goes, the shown one stays.
    rememberBlobUrl('e', 'blob:e', 'image/png', quarter);
    expect(revoked).toEqual(['blob:b']);
    expect(getCachedBlobUrl('a')).toBe('blob:a');
    expect(cachedBlobBytes()).toBe(BLOB_BYTES_LIMIT);
    // Once no longer shown and the oldest, it goes on the next growth.
    releaseA();
    getCachedBlobUrl('c');
    getCachedBlobUrl('d');
    getCachedBlobUrl('e');
    rememberBlobUrl('f', 'blob:f', 'image/png', quarter);
    expect(revoked).toEqual(['blob:b', 'blob:a']);
    expect(getCachedBlobUrl('a')).toBeNull();
  });
});
