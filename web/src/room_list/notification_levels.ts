/** The notification level of each room: a page-wide optimistic choice wins over the summary. */
import { atom } from 'jotai';

import type { NotificationMode, RoomSummary } from '../state/room_records';

export type NotificationLevel = NotificationMode | 'default';

export const NOTIFICATION_LEVELS: readonly NotificationLevel[] = ['default', 'all', 'mentions', 'mute'];

/** Levels chosen on this page, before the live list reports them. */
export const chosenLevelsAtom = atom<ReadonlyMap<string, NotificationLevel>>(new Map());

export function levelOf(room: Pick<RoomSummary, 'id' | 'notificationMode'>, chosen: ReadonlyMap<string, NotificationLevel>) {
  return chosen.get(room.id) ?? room.notificationMode ?? 'default';
}
