/** The screens that a start on the room list does not show, as lazy chunks: the entry chunk
 * holds what the room list needs. The room view's chunks (its pane, the conversation and the
 * composer's editor) are fetched as soon as the list's first rows are painted, so that opening
 * the first room waits for no code; the others load when first mounted. Dialogs that are always
 * mounted stay in the entry chunk: as lazy chunks they would load, and compete with the list's
 * first rows, at every start. */
import { lazy, Suspense, type ComponentType, type ReactNode } from 'react';

import { preloadComposerEditor } from '../composer/lazy_editor';
import { preloadTimelineView } from '../timeline/Timeline';
import { afterRowsPainted } from './page_marks';
import { preloadedLazy } from './preloaded_lazy';

const roomPane = preloadedLazy(() => import('./RoomPane').then((module) => module.RoomPane));
const WelcomeScreenChunk = lazy(() => import('../signin/WelcomeScreen').then((module) => ({ default: module.WelcomeScreen })));

function inSuspense<P extends object>(Chunk: ComponentType<P>, fallback: ReactNode = null) {
  return function LazyScreen(props: P) {
    return (
      <Suspense fallback={fallback}>
        <Chunk {...props} />
      </Suspense>
    );
  };
}

// The room's pane keeps its place in the layout while its chunk loads.
export const RoomPane = inSuspense(roomPane.Component, <section className="hv-room-pane" />);
export const WelcomeScreen = inSuspense(WelcomeScreenChunk);

afterRowsPainted(() => {
  void roomPane.preload().catch(() => {});
  void preloadTimelineView().catch(() => {});
  void preloadComposerEditor().catch(() => {});
});
