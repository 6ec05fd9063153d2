/** Opens the newest release's notes by itself, once the room list has loaded, when the account
 * has not seen that release yet. Closing them marks the release seen, so they open once. */
import { useAtomValue } from 'jotai';
import { useEffect, useRef, useState } from 'react';

import { currentLanguage } from '../../i18n/i18n';
import { roomsLoadedAtom } from '../../state/rooms';
import { newestNote, RELEASE_NOTES } from './release_notes';
import { useWhatsNewSeen, WhatsNewDialog } from './WhatsNewDialog';

export function WhatsNewOnUpdate() {
  const loaded = useAtomValue(roomsLoadedAtom);
  const [seen] = useWhatsNewSeen();
  const [open, setOpen] = useState(false);
  // Decided once per signed-in frame: a later change of the seen value never reopens them.
  const decided = useRef(false);

  useEffect(() => {
    if (!loaded || decided.current) return;
    decided.current = true;
    const newest = newestNote(RELEASE_NOTES, currentLanguage());
    if (newest && seen !== newest.version) setOpen(true);
  }, [loaded, seen]);

  if (!open) return null;
  return <WhatsNewDialog onClose={() => setOpen(false)} />;
}
