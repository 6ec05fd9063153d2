import { afterEach, describe, expect, it, vi } from 'vitest';

import { clearBlobUrls, getCachedBlobUrl, rememberBlobUrl } from './blob_url_cache';
import { inlineMediaType } from './inline_media_type';
import { fetchMxcBlobUrl, mediaAddressKey, type MediaClient } from './mxc_loader';

afterEach(() => clearBlobUrls());

describe('inline media types', () => {
  it.each([
    { type: 'image/png', expected: 'image/png' },
    { type: ' IMAGE/WEBP ; charset=binary', expected: 'image/webp' },
    { type: 'text/html', expected: 'application/octet-stream' },
    { type: 'image/svg+xml', expected: 'application/octet-stream' },
    { type: null, expected: 'application/octet-stream' },
  ])('$type is shown as $expected', ({ type, expected }) => {
    expect(inlineMediaType(type)).toBe(expected);
  });
});

function fakeClient(failures = 0) {
  let left = failures;
  const client = {
    media: vi.fn(async () => {
      if (left-- > 0) throw new Error('timed out');
      return new Uint8Array([0x89, 0x50]);
    }),
    thumbnail: vi.fn(async () => new Uint8Array([1])),
  };
  return client as typeof client & MediaClient;
}

function options(slept: number[] = []) {
  let next = 0;
  return {
    sleep: async (ms: number) => {
      slept.push(ms);
    },
    makeObjectUrl: (blob: Blob) => `blob:${blob.type}#${++next}`,
  };
}

const sniffPng = async () => 'image/png';

describe('loading an mxc address', () => {
  it('tries again twice, after 500 ms and 1,000 ms', async () => {
    const slept: number[] = [];
    const client = fakeClient(2);
    const url = await fetchMxcBlobUrl(client, sniffPng, 'mxc://x/a', {}, options(slept));
    expect(url).toBe('blob:image/png#1');
    expect(slept).toEqual([500, 1_000]);
    expect(client.media).toHaveBeenCalledWith({ url: 'mxc://x/a' });
    expect(getCachedBlobUrl('mxc:mxc://x/a')).toBe(url);
  });

  it('gives nothing after the third failure, and nothing for other addresses', async () => {
    const client = fakeClient(3);
    await expect(fetchMxcBlobUrl(client, sniffPng, 'mxc://x/a', {}, options())).resolves.toBeNull();
    await expect(fetchMxcBlobUrl(client, sniffPng, 'https://x/a.png', {}, options())).resolves.toBeNull();
    expect(client.media).toHaveBeenCalledTimes(3);
  });

  it('shares one download between two asking at once', async () => {
    const client = fakeClient();
    const [a, b] = await Promise.all([
      fetchMxcBlobUrl(client, sniffPng, 'mxc://x/b', {}, options()),
      fetchMxcBlobUrl(client, sniffPng, 'mxc://x/b', {}, options()),
    ]);
    expect(a).toBe(b);
    expect(client.media).toHaveBeenCalledOnce();
  });

  it('asks for a thumbnail with the missing side from the other, and serves it from a full download', async () => {
    const client = fakeClient();
    const sniff = vi.fn(async () => {
      throw new Error('no');
    });
    const url = await fetchMxcBlobUrl(client, sniff, 'mxc://x/c', { width: 64, method: 'crop' }, options());
    expect(client.thumbnail).toHaveBeenCalledWith('mxc://x/c', 64, 64, true);
    expect(url).toBe('blob:application/octet-stream#1');
    expect(mediaAddressKey('mxc://x/c', { width: 64, method: 'crop' })).toBe('mxc:mxc://x/c:64x:crop');

    rememberBlobUrl('mxc:mxc://x/d', 'blob:full', 'image/png');
    await expect(fetchMxcBlobUrl(client, sniff, 'mxc://x/d', { width: 64, height: 64 }, options())).resolves.toBe('blob:full');
    expect(client.thumbnail).toHaveBeenCalledOnce();
  });
});
