import { describe, expect, it } from 'vitest';

import { evictionVictims, mediaCacheKey, MEDIA_STORE_LIMIT_BYTES, seal, unseal } from './decrypted_media_store';

const meta = (key: string, lastAccess: number, size = 1) => ({ key, mimeType: 'image/png', size, lastAccess });

describe('the decrypted-media store', () => {
  it('evicts the least recently read beyond 400 entries, never the one just stored', () => {
    const metas = Array.from({ length: 401 }, (_, i) => meta(`k${i}`, i + 1));
    metas[400] = meta('new', 0);
    expect(evictionVictims(metas, 'new')).toEqual(['k0']);
    expect(evictionVictims(metas.slice(0, 400), 'k5')).toEqual([]);
  });

  it('evicts by size down to the limit, and keeps a last entry whatever its size', () => {
    const half = MEDIA_STORE_LIMIT_BYTES / 2;
    expect(evictionVictims([meta('a', 1, half), meta('b', 2, half), meta('c', 3, 10)], 'c')).toEqual(['a']);
    expect(evictionVictims([meta('a', 1, MEDIA_STORE_LIMIT_BYTES + 1)], 'a')).toEqual([]);
  });

  it('seals bytes so the stored value is not the clear text and opens only under the same key', async () => {
    const cryptoKey = await crypto.subtle.generateKey({ name: 'AES-GCM', length: 256 }, false, ['encrypt', 'decrypt']);
    const clear = new TextEncoder().encode('a decrypted picture');
    const key = mediaCacheKey('mxc://x/a', 'iv1');
    expect(key).toBe('enc:mxc://x/a:iv1');
    const sealed = await seal(cryptoKey, key, clear);
    expect(new TextDecoder().decode(sealed.data)).not.toContain('decrypted picture');
    expect(new Uint8Array(await unseal(cryptoKey, key, sealed))).toEqual(clear);
    await expect(unseal(cryptoKey, mediaCacheKey('mxc://x/b', 'iv1'), sealed)).rejects.toThrow();
  });
});
