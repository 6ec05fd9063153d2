/** Live values several views share: the latest event of a watch, held while the view lives. */
import { useEffect, useState } from 'react';

import type { RoomTimeline } from '../rpc';
import { useOptionalClient } from './use_client';

export interface RoomDetails {
  id: string;
  name?: string | null;
  topic?: string | null;
  avatarUrl?: string | null;
  isSpace: boolean;
  isDirect: boolean;
  isEncrypted: boolean;
  memberCount: number;
  pinnedEventIds: string[];
  permissions: Record<string, boolean>;
}

export interface TypingUser {
  userId: string;
  displayName?: string | null;
}

/** The latest details of the room; nothing again when the room changes. */
export function useRoomDetails(roomId: string | null | undefined): RoomDetails | undefined {
  const client = useOptionalClient();
  const [details, setDetails] = useState<{ roomId: string; value: RoomDetails }>();
  useEffect(() => {
    if (!client || !roomId) return;
    // The details are sent again as the room changes; an unchanged copy keeps the held one, so
    // that the header and the side panel are not drawn again for nothing.
    const subscription = client.watchRoomDetails(roomId, (value: RoomDetails) =>
      setDetails((held) =>
        held?.roomId === roomId && JSON.stringify(held.value) === JSON.stringify(value) ? held : { roomId, value },
      ),
    );
    return () => subscription.cancel();
  }, [client, roomId]);
  return details && details.roomId === roomId ? details.value : undefined;
}

/** The latest content of a global account-data event, or nothing. */
export function useAccountData<T = unknown>(type: string): T | undefined {
  const client = useOptionalClient();
  const [content, setContent] = useState<{ type: string; value: T | undefined }>();
  useEffect(() => {
    if (!client) return;
    const subscription = client.watchAccountData(type, (value: T | null) =>
      setContent({ type, value: value ?? undefined }),
    );
    return () => subscription.cancel();
  }, [client, type]);
  return content && content.type === type ? content.value : undefined;
}

/** The users typing in the timeline; emptied when the timeline changes. */
export function useTyping(timeline: RoomTimeline | null | undefined): TypingUser[] {
  const [typing, setTyping] = useState<{ timeline: RoomTimeline; users: TypingUser[] }>();
  useEffect(() => {
    if (!timeline) return;
    const subscription = timeline.watchTyping((users: TypingUser[]) => setTyping({ timeline, users }));
    return () => subscription.cancel();
  }, [timeline]);
  return typing && typing.timeline === timeline ? typing.users : [];
}
