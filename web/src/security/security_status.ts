/** The own session's encryption health as the page shows it: whether the account has a
 * cross-signing identity, whether this session is verified, and which ways to verify it exist. */
import { atom } from 'jotai';

export type SecurityStatusValue = 'checking' | 'no-identity' | 'unverified' | 'verified';

export interface SecurityStatus {
  status: SecurityStatusValue;
  hasOtherVerifiedSession: boolean;
  hasRecoveryKey: boolean;
}

export const CHECKING_STATUS: SecurityStatus = { status: 'checking', hasOtherVerifiedSession: false, hasRecoveryKey: false };

/** Rebuilt with the page store, so a new account starts from `checking` again. */
export const securityStatusAtom = atom<SecurityStatus>(CHECKING_STATUS);

/** Bumped to ask the status follower for a fresh computation. */
export const securityRefreshAtom = atom(0);

export interface EncryptionStatus {
  recovery: 'unknown' | 'enabled' | 'disabled' | 'incomplete';
  deviceVerified: boolean;
  backupEnabled: boolean;
  crossSigningComplete: boolean;
}

export interface UserTrust {
  hasIdentity: boolean;
  verified: boolean;
  verificationViolation: boolean;
}

interface OwnDevice {
  isCurrent: boolean;
  crossSignedByOwner: boolean;
}

/** What the computation reads from the client. */
export interface SecuritySource {
  encryptionStatus<T>(): Promise<T>;
  userTrust<T>(userId: unknown): Promise<T>;
  devices<T>(): Promise<T>;
}

/** The status, or null while it cannot be known yet (no user, or the recovery state still
 * unknown to the encryption layer). Failures of the reads are thrown to the caller. */
export async function computeSecurityStatus(client: SecuritySource, userId: string | null): Promise<SecurityStatus | null> {
  if (!userId) return null;
  const encryption = await client.encryptionStatus<EncryptionStatus>();
  if (encryption.recovery === 'unknown') return null;
  const trust = await client.userTrust<UserTrust>(userId);
  if (!trust.hasIdentity) return { status: 'no-identity', hasOtherVerifiedSession: false, hasRecoveryKey: false };
  const hasRecoveryKey = encryption.recovery === 'enabled' || encryption.recovery === 'incomplete';
  if (encryption.deviceVerified) return { status: 'verified', hasOtherVerifiedSession: false, hasRecoveryKey };
  const devices = await client.devices<OwnDevice[]>();
  const hasOtherVerifiedSession = devices.some((device) => !device.isCurrent && device.crossSignedByOwner);
  return { status: 'unverified', hasOtherVerifiedSession, hasRecoveryKey };
}

/** The form the verify-this-session gate takes, or null when it does not show. */
export type GateCase = 'set-up' | 'no-way' | 'verify';

export function gateCaseOf(status: SecurityStatus, skipped: boolean): GateCase | null {
  if (skipped) return null;
  if (status.status === 'no-identity') return 'set-up';
  if (status.status !== 'unverified') return null;
  return status.hasOtherVerifiedSession || status.hasRecoveryKey ? 'verify' : 'no-way';
}
