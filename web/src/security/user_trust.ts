/** Another user's trust as the profile shows it. */
import type { UserTrust } from './security_status';

export interface Trust {
  verified: boolean;
  /** The user has a cross-signing identity to verify. */
  canVerify: boolean;
}

export const NOT_TRUSTED: Trust = { verified: false, canVerify: false };

export function trustOf(trust: UserTrust | null | undefined): Trust {
  if (!trust) return NOT_TRUSTED;
  return { verified: !!trust.verified, canVerify: !!trust.hasIdentity };
}
