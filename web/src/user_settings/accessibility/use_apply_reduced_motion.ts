/** Keeps the root element's reduced-motion class on the effective choice, and autoplay of
 * animated images in step with it. */
import { useEffect } from 'react';

import { useMediaQuery } from '../../app/use_media_query';
import { usePreferences } from '../../settings/preferences';
import { effectiveReducedMotion, followReducedMotion, REDUCE_MOTION_CLASS } from './reduced_motion';
import './reduce_motion.css';

export function useApplyReducedMotion(): void {
  const [preferences, setPreferences] = usePreferences();
  const system = useMediaQuery('(prefers-reduced-motion: reduce)');
  const effective = effectiveReducedMotion(preferences.reducedMotion, system);
  const change = followReducedMotion(effective, preferences);
  useEffect(() => {
    document.documentElement.classList.toggle(REDUCE_MOTION_CLASS, effective === 'on');
  }, [effective]);
  // Written once per change of the effective value: the change is null again after the write.
  const pending = change?.reducedMotionApplied ?? null;
  useEffect(() => {
    if (change) setPreferences(change);
  }, [pending]);
}
