/** The security status and the incoming verification requests, followed while the signed-in
 * layout is mounted. */
import { useAtomValue, useSetAtom } from 'jotai';
import { useEffect, useRef } from 'react';

import type { HalvorClient } from '../rpc';
import { roomsLoadedAtom } from '../state/rooms';
import type { Flow, VerificationStatus } from './emoji_runner';
import { securityRefreshAtom, securityStatusAtom } from './security_status';
import { followSecurityStatus, type FollowedClient, type StatusFollower } from './status_follower';
import { verificationBannerAtom } from './VerificationBanner';

export function useSecurityStatusFollower(client: HalvorClient, userId: string) {
  const loaded = useAtomValue(roomsLoadedAtom);
  const publish = useSetAtom(securityStatusAtom);
  const refreshCount = useAtomValue(securityRefreshAtom);
  const follower = useRef<StatusFollower | null>(null);

  useEffect(() => {
    if (!loaded) return;
    const started = followSecurityStatus(client as unknown as FollowedClient, userId, publish);
    follower.current = started;
    return () => {
      started.stop();
      follower.current = null;
    };
  }, [client, userId, loaded, publish]);

  useEffect(() => {
    if (refreshCount > 0) follower.current?.refresh();
  }, [refreshCount]);
}

/** Shows the banner for each request that arrives waiting for an answer; the flow's first
 * state tells (a request this account sent itself starts as `requested` and shows nothing). */
export function useIncomingVerificationRequests(client: HalvorClient) {
  const setBanner = useSetAtom(verificationBannerAtom);
  useEffect(() => {
    const firstLooks = new Set<{ cancel(): void }>();
    const requests = client.watchVerificationRequests((incoming) => {
      const flow = incoming as unknown as Flow;
      let seen = false;
      const look = flow.watch((status: VerificationStatus) => {
        if (seen) return;
        seen = true;
        look.cancel();
        firstLooks.delete(look);
        if (status.state !== 'incoming') return;
        setBanner({ visible: true, request: flow, isSelf: status.isSelf, otherUserId: status.otherUser });
      });
      if (!seen) firstLooks.add(look);
    });
    return () => {
      requests.cancel();
      for (const look of firstLooks) look.cancel();
    };
  }, [client, setBanner]);
}
