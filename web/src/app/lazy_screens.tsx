/** The screens that a start on the room list does not show, as lazy chunks loaded when first
 * mounted: the entry chunk holds what the room list needs. Dialogs that are always mounted stay
 * in the entry chunk: as lazy chunks they would load, and compete with the list's first rows,
 * at every start. */
import { lazy, Suspense, type ComponentType, type ReactNode } from 'react';

const RoomPaneChunk = lazy(() => import('./RoomPane').then((module) => ({ default: module.RoomPane })));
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
export const RoomPane = inSuspense(RoomPaneChunk, <section className="hv-room-pane" />);
export const WelcomeScreen = inSuspense(WelcomeScreenChunk);
