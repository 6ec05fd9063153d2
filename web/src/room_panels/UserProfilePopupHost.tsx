/** Mounts the user profile card while one is asked for, from any view of the page (a room, or
 * the user panel on any screen). The card is a chunk of its own, loaded on the first request. */
import { useAtomValue } from 'jotai';
import { lazy, Suspense } from 'react';

import { profilePopupAtom } from './profile_state';

const UserProfilePopup = lazy(() => import('./UserProfilePopup').then((module) => ({ default: module.UserProfilePopup })));

export function UserProfilePopupHost() {
  const request = useAtomValue(profilePopupAtom);
  if (request === null) return null;
  return (
    <Suspense fallback={null}>
      <UserProfilePopup />
    </Suspense>
  );
}
