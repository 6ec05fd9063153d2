/** Keeps the root element's reduced-motion class on the effective choice, and autoplay of
 * animated images in step with it. */
import { useEffect, useSyncExternalStore } from 'react';

import { usePreferences } from '../../settings/preferences';
import { effectiveReducedMotion, followReducedMotion, REDUCE_MOTION_CLASS } from './reduced_motion';
import './reduce_motion.css';

const QUERY = '(prefers-reduced-motion: reduce)';

function subscribe(listener: () => void): () => void {
  if (typeof window.matchMedia !== 'function') return () => {};
  const media = window.matchMedia(QUERY);
  media.addEventListener('change', listener);
  return () => media.removeEventListener('change', listener);
}

const systemReduces = () => typeof window.matchMedia === 'function' && window.matchMedia(QUERY).matches;

export function useApplyReducedMotion(): void {
  const [preferences, setPreferences] = usePreferences();
  const system = useSyncExternalStore(subscribe, systemReduces, () => false);
  const effective = effectiveReducedMotion(preferences.reducedMotion, system);
  const change = followReducedMotion(effective, preferences);
  useEffect(() => {
    document.documentElement.classList.toggle(REDUCE_MOTION_CLASS, effective === 'on');
  }, [effective]);
  useEffect(() => {
    if (change) setPreferences(change);
  }, [change?.reducedMotionApplied, change?.autoplayGifs]); // eslint-disable-line react-hooks/exhaustive-deps
}
