/** Mounts the user settings dialog while it is open. The dialog is a chunk of its own, loaded on
 * the first opening: a start that never opens it fetches none of its code. */
import { useAtomValue } from 'jotai';
import { lazy, Suspense } from 'react';

import { userSettingsOpenAtom } from './open_state';

const UserSettingsDialog = lazy(() => import('./UserSettingsDialog').then((module) => ({ default: module.UserSettingsDialog })));

export function UserSettingsHost() {
  const open = useAtomValue(userSettingsOpenAtom);
  if (open === null) return null;
  return (
    <Suspense fallback={null}>
      <UserSettingsDialog />
    </Suspense>
  );
}
