/** The custom status in the views: the own one (local copy first, the profile field written
 * behind it where the server allows), and other users' read on demand. */
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { useCallback, useEffect, useMemo, useState } from 'react';

import { useOptionalClient, useOwnUserId } from '../../hooks/use_client';
import { useAccountValue } from '../../settings/local_value';
import {
  CUSTOM_STATUS_KEY,
  expiryDelay,
  extendedProfilesSupported,
  fieldContentOf,
  normaliseStatus,
  sameStatus,
  STATUS_FIELD,
  statusFromField,
  statusFromStored,
  type CustomStatus,
} from './custom_status';

const FIELD_FRESHNESS_MS = 60_000;

export const statusQueryKeys = {
  serverFeatures: () => ['serverFeatures'] as const,
  canWriteStatus: () => ['canSetProfileField', STATUS_FIELD] as const,
  statusField: (userId: string) => ['profileField', userId, STATUS_FIELD] as const,
};

/** Whether the server offers extended profiles; asked once per client. */
export function useExtendedProfiles(): boolean {
  const client = useOptionalClient();
  const features = useQuery({
    queryKey: statusQueryKeys.serverFeatures(),
    queryFn: () => client!.serverFeatures<{ versions?: string[]; unstableFeatures?: string[] }>(),
    enabled: !!client,
    retry: false,
    staleTime: Infinity,
  });
  return extendedProfilesSupported(features.data);
}

/** Whether the own status may be written as a profile field; asked once per client. */
export function useCanWriteStatus(): boolean {
  const client = useOptionalClient();
  const extended = useExtendedProfiles();
  const allowed = useQuery({
    queryKey: statusQueryKeys.canWriteStatus(),
    queryFn: () => client!.canSetProfileField<boolean>(STATUS_FIELD),
    enabled: !!client && extended,
    retry: false,
    staleTime: Infinity,
  });
  return extended && allowed.data === true;
}

/** A clock that ticks when the status runs out, so that an expired status stops showing. */
function useNowUntil(expiresAt: number | null | undefined): number {
  const [now, setNow] = useState(() => Date.now());
  useEffect(() => {
    if (expiresAt == null) return;
    const timer = setTimeout(() => setNow(Date.now()), expiryDelay(expiresAt, Date.now()));
    return () => clearTimeout(timer);
  }, [expiresAt, now]);
  return now;
}

export interface OwnCustomStatus {
  status: CustomStatus | null;
  /** Sets the typed text (trimmed; a blank one clears) with its expiry. */
  set(text: string, expiresAt: number | null): Promise<void>;
  clear(): Promise<void>;
  /** Takes a copy read from the server as the local one, nothing written back. */
  adopt(status: CustomStatus | null): void;
}

export function useOwnCustomStatus(): OwnCustomStatus {
  const client = useOptionalClient();
  const userId = useOwnUserId();
  const queries = useQueryClient();
  const canWrite = useCanWriteStatus();
  const [stored, setStored] = useAccountValue<CustomStatus | null>(CUSTOM_STATUS_KEY, null, userId || null);
  const now = useNowUntil(stored?.expiresAt);
  const status = useMemo(() => statusFromStored(stored, now), [stored, now]);

  const write = useCallback(
    async (next: CustomStatus | null) => {
      setStored(next);
      queries.setQueryData(statusQueryKeys.statusField(userId), next ? fieldContentOf(next) : null);
      if (!client || !canWrite) return;
      try {
        if (next) await client.setProfileField(STATUS_FIELD, fieldContentOf(next));
        else await client.deleteProfileField(STATUS_FIELD);
      } catch {
        // The local copy stands; the server gets the next change.
      }
    },
    [client, canWrite, setStored, queries, userId],
  );

  const set = useCallback((text: string, expiresAt: number | null) => write(normaliseStatus(text, expiresAt)), [write]);
  const clear = useCallback(() => write(null), [write]);
  const adopt = useCallback(
    (next: CustomStatus | null) => {
      if (!sameStatus(statusFromStored(stored, Date.now()), next)) setStored(next);
    },
    [stored, setStored],
  );
  return { status, set, clear, adopt };
}

/** Keeps the own status in step: the server's copy replaces the local one once per client, and
 * the status is cleared when it runs out. Mounted once while signed in. */
export function CustomStatusKeeper() {
  const client = useOptionalClient();
  const userId = useOwnUserId();
  const canWrite = useCanWriteStatus();
  const { adopt, clear } = useOwnCustomStatus();
  // The stored expiry, not the shown status: that one is gone the moment it runs out.
  const [stored] = useAccountValue<CustomStatus | null>(CUSTOM_STATUS_KEY, null, userId || null);
  const expiresAt = stored && typeof stored.expiresAt === 'number' ? stored.expiresAt : null;
  const [round, setRound] = useState(0);

  useEffect(() => {
    if (!client || !userId || !canWrite) return;
    let live = true;
    client
      .profileField<unknown>(userId, STATUS_FIELD)
      .then((content) => live && adopt(statusFromField(content, Date.now())))
      .catch(() => undefined);
    return () => {
      live = false;
    };
    // Once per client and user: later local changes are written, not read back.
  }, [client, userId, canWrite]);

  useEffect(() => {
    if (expiresAt === null) return;
    // A long wait is cut to what a timer can hold; the next round waits for the rest.
    const timer = setTimeout(() => {
      if (Date.now() >= expiresAt) void clear();
      else setRound((round) => round + 1);
    }, expiryDelay(expiresAt, Date.now()));
    return () => clearTimeout(timer);
  }, [expiresAt, clear, round]);

  return null;
}

/** Another user's custom status: their profile field where the server offers extended
 * profiles, else the status message their presence carries. The own user's is the local copy. */
export function useCustomStatusOf(userId: string, presenceMessage?: string | null): string | null {
  const client = useOptionalClient();
  const ownUserId = useOwnUserId();
  const own = userId === ownUserId;
  const extended = useExtendedProfiles();
  const field = useQuery({
    queryKey: statusQueryKeys.statusField(userId),
    queryFn: () => client!.profileField<unknown>(userId, STATUS_FIELD),
    enabled: !!client && extended && !own,
    retry: false,
    staleTime: FIELD_FRESHNESS_MS,
    refetchInterval: FIELD_FRESHNESS_MS,
  });
  const ownStatus = useOwnCustomStatus().status;
  if (own) return ownStatus?.text ?? null;
  const fromField = statusFromField(field.data, Date.now());
  if (fromField) return fromField.text;
  return presenceMessage ? presenceMessage : null;
}
