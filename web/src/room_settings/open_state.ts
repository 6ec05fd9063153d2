/** Which room's (or space's) settings dialog is open: its id, or null. */
import { atom } from 'jotai';

export const roomSettingsOpenAtom = atom<string | null>(null);

/** The tab the dialog opens on next; read and reset when it opens. */
export const roomSettingsTabAtom = atom<string | null>(null);
