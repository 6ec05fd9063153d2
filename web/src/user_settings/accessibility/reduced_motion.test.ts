import { describe, expect, it } from 'vitest';

import { effectiveReducedMotion, followReducedMotion } from './reduced_motion';

describe('reduced motion', () => {
  it.each([
    ['system', true, 'on'],
    ['system', false, 'off'],
    ['on', false, 'on'],
    ['off', true, 'off'],
  ] as const)('choice %s with the system reducing %s is %s', (choice, system, effective) => {
    expect(effectiveReducedMotion(choice, system)).toBe(effective);
  });

  it('turns autoplay off with reduced motion and on again without, leaving it alone the first time', () => {
    expect(followReducedMotion('on', { reducedMotionApplied: null })).toEqual({ reducedMotionApplied: 'on' });
    expect(followReducedMotion('on', { reducedMotionApplied: 'off' })).toEqual({ reducedMotionApplied: 'on', autoplayGifs: false });
    expect(followReducedMotion('off', { reducedMotionApplied: 'on' })).toEqual({ reducedMotionApplied: 'off', autoplayGifs: true });
    expect(followReducedMotion('on', { reducedMotionApplied: 'on' })).toBeNull();
  });
});
