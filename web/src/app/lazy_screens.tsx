/** The screens and dialogs that the first frame of a start does not show, as lazy chunks: the
 * entry chunk holds what the room list needs, and these load when first mounted. */
import { lazy, Suspense, type ComponentProps, type ComponentType, type ReactNode } from 'react';

const RoomPaneChunk = lazy(() => import('./RoomPane').then((module) => ({ default: module.RoomPane })));
const WelcomeScreenChunk = lazy(() => import('../signin/WelcomeScreen').then((module) => ({ default: module.WelcomeScreen })));
const RoomSettingsDialogChunk = lazy(() =>
  import('../room_settings/RoomSettingsDialog').then((module) => ({ default: module.RoomSettingsDialog })),
);
const GlobalSearchDialogChunk = lazy(() =>
  import('../search/GlobalSearchDialog').then((module) => ({ default: module.GlobalSearchDialog })),
);
const CreateDialogsChunk = lazy(() => import('../create/CreateDialogs').then((module) => ({ default: module.CreateDialogs })));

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
export const RoomSettingsDialog = inSuspense(RoomSettingsDialogChunk);
export const GlobalSearchDialog = inSuspense<ComponentProps<typeof GlobalSearchDialogChunk>>(GlobalSearchDialogChunk);
export const CreateDialogs = inSuspense(CreateDialogsChunk);
