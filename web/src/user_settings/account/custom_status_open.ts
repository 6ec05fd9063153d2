import { atom } from 'jotai';

/** Whether the custom status dialog is open; any view may open it. */
export const customStatusDialogOpenAtom = atom(false);
