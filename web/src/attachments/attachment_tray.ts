/** The files waiting under a composer, per composer key: added by the file chooser, a paste or
 * a drop on the conversation, uploaded at once, sent with the next message. */
import { atom, useAtomValue, useSetAtom } from 'jotai';
import { useCallback, useMemo } from 'react';

import { useAccounts } from '../accounts';
import { timelineFor } from '../composer/timeline_access';
import type { HalvorClient } from '../rpc';
import { isAudio, isImage, isVideo } from './media_facts';
import { uploads } from './upload_registry';

export interface Attachment {
  id: string;
  file: File;
  previewUrl: string;
  oversized: boolean;
  caption: string;
  spoiler: boolean;
}

export type AttachmentChange = Partial<Pick<Attachment, 'caption' | 'spoiler'>> & { name?: string };

export const traysAtom = atom<Record<string, Attachment[]>>({});

const EMPTY: Attachment[] = [];

export interface TrayTarget {
  client: HalvorClient;
  roomId: string;
  threadId: string | null;
  key: string;
}

export function newAttachment(file: File, limit: number): Attachment {
  const previewed = isImage(file.type) || isVideo(file.type) || isAudio(file.type);
  return {
    id: crypto.randomUUID(),
    file,
    previewUrl: previewed ? URL.createObjectURL(file) : '',
    oversized: file.size > limit,
    caption: '',
    spoiler: false,
  };
}

/** A file of the same contents under another name (its type and time kept). */
export function renamed(file: File, name: string): File {
  return new File([file], name, { type: file.type, lastModified: file.lastModified });
}

export function applyChange(attachment: Attachment, change: AttachmentChange): Attachment {
  const next = { ...attachment };
  if (change.caption !== undefined) next.caption = change.caption;
  if (change.spoiler !== undefined) next.spoiler = change.spoiler;
  if (change.name !== undefined && change.name !== attachment.file.name) next.file = renamed(attachment.file, change.name);
  return next;
}

export function releaseAttachment(attachment: Attachment): void {
  if (attachment.previewUrl) URL.revokeObjectURL(attachment.previewUrl);
}

/** One composer's tray and its changes. */
export function useAttachmentTray(target: TrayTarget) {
  const trays = useAtomValue(traysAtom);
  const setTrays = useSetAtom(traysAtom);
  const limit = useAtomValue(useAccounts().atoms.uploadLimit);
  const { client, roomId, threadId, key } = target;
  const attachments = trays[key] ?? EMPTY;

  const add = useCallback(
    (files: readonly File[]) => {
      const added = files.map((file) => newAttachment(file, limit));
      setTrays((all) => ({ ...all, [key]: [...(all[key] ?? []), ...added] }));
      const timeline = timelineFor(client, roomId, threadId);
      for (const attachment of added) if (!attachment.oversized) uploads.start(attachment.id, attachment.file, timeline);
    },
    [client, roomId, threadId, key, limit, setTrays],
  );

  const remove = useCallback(
    (id: string) => {
      setTrays((all) => {
        const gone = (all[key] ?? []).find((attachment) => attachment.id === id);
        if (gone) releaseAttachment(gone);
        return { ...all, [key]: (all[key] ?? []).filter((attachment) => attachment.id !== id) };
      });
      uploads.forget(id);
    },
    [key, setTrays],
  );

  const update = useCallback(
    (id: string, change: AttachmentChange) =>
      setTrays((all) => ({
        ...all,
        [key]: (all[key] ?? []).map((attachment) => (attachment.id === id ? applyChange(attachment, change) : attachment)),
      })),
    [key, setTrays],
  );

  /** Empties the tray for a send; the uploads go on, the send waits for them. */
  const take = useCallback((): Attachment[] => {
    const taken = attachments;
    setTrays((all) => ({ ...all, [key]: [] }));
    for (const attachment of taken) releaseAttachment(attachment);
    return taken;
  }, [attachments, key, setTrays]);

  return useMemo(() => ({ attachments, limit, add, remove, update, take }), [attachments, limit, add, remove, update, take]);
}
