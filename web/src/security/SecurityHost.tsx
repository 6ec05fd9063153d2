/** The security screens of the signed-in layout: the status follower, the listener for
 * incoming verification requests, and the dialogs they drive. */
import { useAtomValue } from 'jotai';
import { useEffect } from 'react';

import type { HalvorClient } from '../rpc';
import { EmojiVerificationModal } from './EmojiVerificationModal';
import { securityStatusAtom } from './security_status';
import { useIncomingVerificationRequests, useSecurityStatusFollower } from './use_security_follower';
import { VerificationBanner } from './VerificationBanner';
import { VerifySessionGate } from './VerifySessionGate';
import './security.css';

/** The document carries the status, for whatever must wait until it is known. */
const STATUS_ATTRIBUTE = 'data-security-status';

export function SecurityHost({ client, userId }: { client: HalvorClient; userId: string }) {
  useSecurityStatusFollower(client, userId);
  useIncomingVerificationRequests(client);
  const { status } = useAtomValue(securityStatusAtom);
  useEffect(() => {
    document.documentElement.setAttribute(STATUS_ATTRIBUTE, status);
    return () => document.documentElement.removeAttribute(STATUS_ATTRIBUTE);
  }, [status]);
  return (
    <>
      <VerifySessionGate />
      <VerificationBanner />
      <EmojiVerificationModal />
    </>
  );
}
