/** Reduced motion: the effective value from the choice and the system, and what follows from a
 * change of it for the autoplay of animated images. */
import type { Preferences } from '../../settings/preferences';

export type MotionValue = 'on' | 'off';

export const REDUCE_MOTION_CLASS = 'reduce-motion';

export function effectiveReducedMotion(choice: Preferences['reducedMotion'], systemReduces: boolean): MotionValue {
  if (choice === 'system') return systemReduces ? 'on' : 'off';
  return choice;
}

/** The preferences to change when the effective value differs from the one last applied:
 * autoplay follows it (off with reduced motion, on without), except the first time, when
 * nothing was applied yet and autoplay keeps its value. */
export function followReducedMotion(
  effective: MotionValue,
  preferences: Pick<Preferences, 'reducedMotionApplied'>,
): Partial<Preferences> | null {
  if (preferences.reducedMotionApplied === effective) return null;
  if (preferences.reducedMotionApplied === null) return { reducedMotionApplied: effective };
  return { reducedMotionApplied: effective, autoplayGifs: effective === 'off' };
}
