import { atom, useAtomValue } from 'jotai';
import { useEffect } from 'react';

import { useGlobalValue } from '../settings/local_value';
import { usePreferences } from '../settings/preferences';
import { roomsAtom } from '../state/rooms';
import { unreadCount, type RoomSummary } from '../state/room_records';
import { logoAddress } from '../theme/logo_assets';
import { THEME_KEY, resolveTheme } from '../theme/themes';

/** Whether any joined room (no invite, no knock, not replaced by a newer room) has unread
 * messages: the window icon then carries its unread dot. */
export function hasUnreadRooms(rooms: readonly RoomSummary[]): boolean {
  return rooms.some((room) => !room.isInvite && !room.isKnocked && !room.isTombstoned && unreadCount(room) > 0);
}

/** Points the page's icon links at the logo of the current theme set, with the unread dot
 * while a joined room has unread messages. */
const unreadRoomsAtom = atom((get) => hasUnreadRooms(get(roomsAtom)));

export function useWindowIcon(): void {
  const unread = useAtomValue(unreadRoomsAtom);
  const [storedTheme] = useGlobalValue<unknown>(THEME_KEY, null);
  const [{ themedAppIcon }] = usePreferences();
  const address = logoAddress(resolveTheme(storedTheme), themedAppIcon, unread);
  useEffect(() => {
    for (const link of document.querySelectorAll<HTMLLinkElement>('link[rel~="icon"]')) link.href = address;
  }, [address]);
}
