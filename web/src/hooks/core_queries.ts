/** The shared one-shot reads of the core, over the page's query cache with the agreed keys and
 * freshness. A read runs only while a client exists and its arguments are present. */
import { keepPreviousData, useQuery, useQueryClient } from '@tanstack/react-query';
import { useAtomValue } from 'jotai';
import { selectAtom } from 'jotai/utils';
import { useEffect, useMemo, useRef } from 'react';

import { roomsByIdAtom } from '../state/rooms';
import type { RoomSummary } from '../state/room_records';
import { useOptionalClient } from './use_client';
import { FRESHNESS, queryKeys } from './query_keys';

export interface Member {
  userId: string;
  displayName?: string | null;
  avatarUrl?: string | null;
  powerLevel: number;
  isInvite: boolean;
}

export interface MemberEntry {
  userId: string;
  displayName?: string | null;
  avatarUrl?: string | null;
}

export interface UserProfile {
  displayName?: string | null;
  avatarUrl?: string | null;
}

export interface PowerLevelContent {
  users?: Record<string, number>;
  users_default?: number;
  events?: Record<string, number>;
  events_default?: number;
  state_default?: number;
  kick?: number;
  ban?: number;
  redact?: number;
}

export interface RoomSettings {
  name?: string | null;
  isSpace?: boolean;
  creators?: string[];
  powerLevels?: PowerLevelContent | null;
  [key: string]: unknown;
}

/** The room's summary from the live room list. */
export function useRoomSummary(roomId: string | null | undefined): RoomSummary | undefined {
  const rooms = useAtomValue(roomsByIdAtom);
  return roomId ? rooms.get(roomId) : undefined;
}

/** Equal when both are the same value, or objects whose own fields are the same values. */
function sameFields<T>(a: T, b: T): boolean {
  if (Object.is(a, b)) return true;
  if (typeof a !== 'object' || typeof b !== 'object' || a === null || b === null) return false;
  const keys = Object.keys(a);
  if (keys.length !== Object.keys(b).length) return false;
  return keys.every((key) => Object.is((a as Record<string, unknown>)[key], (b as Record<string, unknown>)[key]));
}

/** What `pick` takes from the room's summary (a value, or a flat object of fields). The summary
 * changes with every message the room receives; the caller draws again only when what it picked
 * does. `pick` must be a stable function (declared outside the component). */
export function useRoomSummaryPart<T>(
  roomId: string | null | undefined,
  pick: (room: RoomSummary | undefined) => T,
): T {
  const part = useMemo(
    () => selectAtom(roomsByIdAtom, (rooms) => pick(roomId ? rooms.get(roomId) : undefined), sameFields),
    [roomId, pick],
  );
  return useAtomValue(part);
}

/** The room's settings from the server; while those are not there but the local answer is,
 * the local answer, marked as placeholder data. */
export function useRoomSettings(roomId: string | null | undefined) {
  const client = useOptionalClient();
  const enabled = !!client && !!roomId;
  const local = useQuery({
    queryKey: queryKeys.localRoomSettings(roomId ?? ''),
    queryFn: () => client!.localRoomSettings<RoomSettings>(roomId!),
    enabled,
    staleTime: FRESHNESS.default,
  });
  return useQuery({
    queryKey: queryKeys.roomSettings(roomId ?? ''),
    queryFn: () => client!.roomSettings<RoomSettings>(roomId!),
    enabled,
    staleTime: FRESHNESS.default,
    placeholderData: local.data,
  });
}

const memberCountOf = (room: RoomSummary | undefined) => room?.memberCount;

/** The room's members; dropped from the cache whenever the room's member count changes. */
export function useMembers(roomId: string | null | undefined) {
  const client = useOptionalClient();
  const queries = useQueryClient();
  const count = useRoomSummaryPart(roomId, memberCountOf);
  const seen = useRef(count);
  useEffect(() => {
    if (roomId && seen.current !== undefined && count !== seen.current) {
      void queries.invalidateQueries({ queryKey: queryKeys.members(roomId) });
    }
    seen.current = count;
  }, [count, roomId, queries]);
  return useQuery({
    queryKey: queryKeys.members(roomId ?? ''),
    queryFn: () => client!.members<Member[]>(roomId!),
    enabled: !!client && !!roomId,
    staleTime: FRESHNESS.default,
    placeholderData: keepPreviousData,
  });
}

export function useMember(roomId: string | null | undefined, userId: string | null | undefined): Member | undefined {
  const members = useMembers(roomId).data;
  return userId ? members?.find((member) => member.userId === userId) : undefined;
}

export function useMembersInState(roomId: string | null | undefined, membership: string) {
  const client = useOptionalClient();
  return useQuery({
    queryKey: queryKeys.membersIn(roomId ?? '', membership),
    queryFn: () => client!.membersInState<MemberEntry[]>(roomId!, membership),
    enabled: !!client && !!roomId,
    staleTime: FRESHNESS.default,
  });
}

export function useProfile(userId: string | null | undefined) {
  const client = useOptionalClient();
  return useQuery({
    queryKey: queryKeys.profile(userId ?? ''),
    queryFn: () => client!.userProfile<UserProfile>(userId!),
    enabled: !!client && !!userId,
    staleTime: FRESHNESS.profile,
  });
}

export function useCapabilities() {
  const client = useOptionalClient();
  return useQuery({
    queryKey: queryKeys.capabilities(),
    queryFn: () => client!.serverCapabilities<Record<string, unknown>>(),
    enabled: !!client,
    staleTime: FRESHNESS.capabilities,
  });
}

/** Whether the server keeps presence at all; asked once per ten minutes. */
export function usePresenceSupported(): boolean {
  const client = useOptionalClient();
  const supported = useQuery({
    queryKey: queryKeys.presenceSupported(),
    queryFn: () => client!.presenceSupported<boolean>(),
    enabled: !!client,
    retry: false,
    staleTime: 600_000,
  });
  return supported.data === true;
}
