/** The conversation view as a lazy chunk: it and its sanitiser load with the first room opened,
 * not with the page. Every place that shows a conversation mounts this one. */
import { lazy, Suspense } from 'react';

import type { TimelineViewProps } from './TimelineView';

const TimelineView = lazy(() => import('./TimelineView').then((module) => ({ default: module.TimelineView })));

export function Timeline(props: TimelineViewProps) {
  return (
    <Suspense fallback={<div className="hv-timeline" />}>
      <TimelineView {...props} />
    </Suspense>
  );
}
