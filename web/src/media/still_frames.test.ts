import { describe, expect, it } from 'vitest';

import { mayBeAnimated, StillFrameCache, stillTypeFor } from './still_frames';

describe('still frames', () => {
  it.each([
    [false, 'image/gif', true, 'image/png'],
    [false, 'IMAGE/WEBP; charset=x', true, 'image/png'],
    [false, 'image/avif', true, 'image/jpeg'],
    [true, 'image/jpeg', true, 'image/jpeg'],
    [false, 'image/png', false, 'image/png'],
    [false, null, false, 'image/jpeg'],
  ])('animated %s of %s: still %s as %s', (flag, type, animated, still) => {
    expect(mayBeAnimated(flag, type)).toBe(animated);
    expect(stillTypeFor(type)).toBe(still);
  });

  it('keeps at most the limit, releasing the oldest, and releases a replaced still', () => {
    const released: string[] = [];
    const cache = new StillFrameCache(2, (url) => released.push(url));
    cache.set('a', 'blob:a');
    cache.set('b', 'blob:b');
    cache.set('a', 'blob:a2');
    expect(released).toEqual(['blob:a']);
    cache.set('c', 'blob:c');
    expect(released).toEqual(['blob:a', 'blob:b']);
    expect([cache.get('a'), cache.get('b'), cache.get('c'), cache.size]).toEqual(['blob:a2', null, 'blob:c', 2]);
  });
});
