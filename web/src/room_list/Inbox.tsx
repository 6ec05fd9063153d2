/** The inbox: pending invites and unread mentions, as a popover from the title bar. */
import { useQueries } from '@tanstack/react-query';
import { atom, useAtom, useAtomValue } from 'jotai';
import { useMemo, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { useNavigate } from 'react-router';

import { roomPath } from '../app/room_paths';
import { errorText, useToast } from '../feedback';
import { queryKeys } from '../hooks/query_keys';
import { useClient } from '../hooks/use_client';
import { Popover } from '../kit/Popover';
import { roomsAtom } from '../state/rooms';
import type { InviteInfo, UnreadMention } from '../state/room_records';
import { InboxView, type InboxModel } from './InboxView';
import { inboxOpenAtom, inviteEntries, mentionEntries, mentionRooms } from './inbox_entries';
import { useRoomActions } from './room_actions';

export function useInboxModel(onDone: () => void): InboxModel {
  const client = useClient();
  const rooms = useAtomValue(roomsAtom);
  const { t } = useTranslation();
  const toast = useToast();
  const navigate = useNavigate();
  const actions = useRoomActions();
  const [busy, setBusy] = useState<ReadonlySet<string>>(new Set());

  const invited = useMemo(() => rooms.filter((room) => room.isInvite), [rooms]);
  const infos = useQueries({
    queries: invited.map((room) => ({
      queryKey: queryKeys.inviteInfo(room.id),
      queryFn: () => client.inviteInfo<InviteInfo>(room.id),
      staleTime: Infinity,
      retry: false,
    })),
  });
  const withMentions = useMemo(() => mentionRooms(rooms), [rooms]);
  const mentionReads = useQueries({
    queries: withMentions.map((room) => ({
      queryKey: [...queryKeys.unreadMentions(room.id), room.unreadMentions, room.lastActivity ?? 0],
      queryFn: () => client.unreadMentions<UnreadMention[]>(room.id, 15),
      staleTime: Infinity,
      retry: false,
    })),
  });

  const infoMap = new Map(invited.map((room, i) => [room.id, infos[i]?.data]));
  const invites = inviteEntries(invited, infoMap);
  const mentions = mentionEntries(withMentions.map((room, i) => ({ room, mentions: mentionReads[i]?.data ?? [] })));

  const run = async (roomId: string, work: () => Promise<void>) => {
    setBusy((set) => new Set(set).add(roomId));
    try {
      await work();
    } finally {
      setBusy((set) => {
        const next = new Set(set);
        next.delete(roomId);
        return next;
      });
    }
  };

  return {
    invites,
    mentions,
    mentionCount: withMentions.length,
    busy,
    accept: (entry) =>
      run(entry.room.id, async () => {
        try {
          await client.acceptInvite(entry.room.id);
          onDone();
          navigate(roomPath(entry.room));
        } catch (failure) {
          toast.error(t('invite.acceptFailed', { error: errorText(failure) }));
        }
      }),
    decline: (entry) =>
      run(entry.room.id, async () => {
        try {
          await client.declineInvite(entry.room.id);
        } catch (failure) {
          toast.error(t('invite.declineFailed', { error: errorText(failure) }));
        }
      }),
    openMention: (entry) => {
      onDone();
      navigate(roomPath(entry.room));
    },
    markRead: (roomId) => void actions.markRead([roomId]),
    markAllRead: () => void actions.markRead(withMentions.map((room) => room.id)),
  };
}

function InboxContent({ onClose }: { onClose(): void }) {
  return <InboxView model={useInboxModel(onClose)} />;
}

/** The inbox popover beside its title-bar button. */
export function Inbox({ anchor }: { anchor: Element | null }) {
  const [open, setOpen] = useAtom(inboxOpenAtom);
  return (
    <Popover anchor={anchor} open={open} onClose={() => setOpen(false)} placement="bottom-end" className="hv-inbox-popover">
      {open && <InboxContent onClose={() => setOpen(false)} />}
    </Popover>
  );
}

/** The inbox dot as its own value: the rooms change with every message, the dot seldom. */
const inboxDotAtom = atom((get): 'none' | 'unread' | 'mention' => {
  const rooms = get(roomsAtom);
  if (rooms.some((room) => !room.isInvite && !room.isSpace && !room.isTombstoned && room.unreadMentions > 0)) {
    return 'mention';
  }
  return rooms.some((room) => room.isInvite) ? 'unread' : 'none';
});

/** Whether the inbox has invites or mentions, for the dot on its button. */
export function useInboxDot(): 'none' | 'unread' | 'mention' {
  return useAtomValue(inboxDotAtom);
}
