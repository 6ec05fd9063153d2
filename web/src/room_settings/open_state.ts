/** Which room's (or space's) settings dialog is open: its id, or null. */
import { atom } from 'jotai';

export const roomSettingsOpenAtom = atom<string | null>(null);
