/** Keeps the security status current: computes it once, again after a pause while it cannot be
 * known, and again whenever the encryption status or the own identity's trust changes. */
import type { WatchSubscription } from '../rpc/subscription';
import { computeSecurityStatus, type SecuritySource, type SecurityStatus } from './security_status';

export const STATUS_RETRY_MS = 5000;

export interface FollowedClient extends SecuritySource {
  watchEncryptionStatus<T>(onStatus: (status: T) => void): WatchSubscription;
  watchTrustChanges<T>(onChange: (userIds: T) => void): WatchSubscription;
}

export interface StatusFollower {
  refresh(): void;
  stop(): void;
}

export function followSecurityStatus(
  client: FollowedClient,
  userId: string,
  publish: (status: SecurityStatus) => void,
): StatusFollower {
  let stopped = false;
  let running = false;
  let again = false;
  let retry: ReturnType<typeof setTimeout> | undefined;

  // One computation at a time; a change during one asks for another right after it, so the
  // last published status never predates the last change.
  const run = async (): Promise<void> => {
    if (stopped) return;
    if (running) {
      again = true;
      return;
    }
    running = true;
    clearTimeout(retry);
    let status: SecurityStatus | null = null;
    try {
      status = await computeSecurityStatus(client, userId);
    } catch {
      status = null;
    }
    running = false;
    if (stopped) return;
    if (status) publish(status);
    else retry = setTimeout(() => void run(), STATUS_RETRY_MS);
    if (again) {
      again = false;
      void run();
    }
  };

  const watches = [
    client.watchEncryptionStatus(() => void run()),
    client.watchTrustChanges((userIds: unknown) => {
      if (Array.isArray(userIds) && userIds.includes(userId)) void run();
    }),
  ];
  void run();

  return {
    refresh: () => void run(),
    stop: () => {
      stopped = true;
      clearTimeout(retry);
      for (const watch of watches) watch.cancel();
    },
  };
}
