/** Which creation dialog is open, page-wide, with what it was opened for: the room list, the
 * space bar, the home view and the space overview open them; the dialog host shows them. */
import { atom, useSetAtom } from 'jotai';
import { useMemo } from 'react';

export type CreateDialog =
  | { kind: 'createRoom'; parentSpaceId: string | null; sectionTag: string | null }
  | { kind: 'createSpace'; parentSpaceId: string | null }
  | { kind: 'invite'; roomId: string }
  | { kind: 'startDm' }
  | { kind: 'explore' };

export const createDialogAtom = atom<CreateDialog | null>(null);

export interface CreateDialogOpeners {
  createRoom(parentSpaceId?: string | null, sectionTag?: string | null): void;
  createSpace(parentSpaceId?: string | null): void;
  invite(roomId: string): void;
  startDm(): void;
  explore(): void;
  close(): void;
}

export function useCreateDialogs(): CreateDialogOpeners {
  const set = useSetAtom(createDialogAtom);
  return useMemo(
    () => ({
      createRoom: (parentSpaceId = null, sectionTag = null) => set({ kind: 'createRoom', parentSpaceId, sectionTag }),
      createSpace: (parentSpaceId = null) => set({ kind: 'createSpace', parentSpaceId }),
      invite: (roomId) => set({ kind: 'invite', roomId }),
      startDm: () => set({ kind: 'startDm' }),
      explore: () => set({ kind: 'explore' }),
      close: () => set(null),
    }),
    [set],
  );
}
