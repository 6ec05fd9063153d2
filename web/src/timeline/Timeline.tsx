/** The conversation view as a lazy chunk: it and its sanitiser load with the first room opened
 * (or ahead of it, once the room list is drawn), not with the page. Every place that shows a
 * conversation mounts this one. */
import { Suspense } from 'react';

import { preloadedLazy } from '../app/preloaded_lazy';
import type { TimelineViewProps } from './TimelineView';

const view = preloadedLazy(() => import('./TimelineView').then((module) => module.TimelineView));

export const preloadTimelineView = view.preload;

export function Timeline(props: TimelineViewProps) {
  return (
    <Suspense fallback={<div className="hv-timeline" />}>
      <view.Component {...props} />
    </Suspense>
  );
}
