/** What the core says about the account's encryption, as the recovery screens read it. */
import type { HalvorClient } from '../rpc';

export type RecoveryState = 'unknown' | 'enabled' | 'disabled' | 'incomplete';

export interface EncryptionStatus {
  recovery: RecoveryState;
  deviceVerified: boolean;
  backupEnabled: boolean;
  crossSigningComplete: boolean;
}

export interface UserTrust {
  hasIdentity: boolean;
  verified?: boolean;
}

/** The part of the client these screens call. */
export type RecoveryClient = Pick<
  HalvorClient,
  | 'encryptionStatus'
  | 'watchEncryptionStatus'
  | 'userTrust'
  | 'keyBackupExistsOnServer'
  | 'enableRecovery'
  | 'resetRecoveryKey'
  | 'recover'
  | 'resetIdentityWithAuth'
  | 'cancelIdentityReset'
  | 'devices'
>;

/** A recovery key is held in secret storage on the server, whether or not this session has
 * unlocked it yet. */
export function hasRecoveryKey(status: Pick<EncryptionStatus, 'recovery'>): boolean {
  return status.recovery === 'enabled' || status.recovery === 'incomplete';
}

/** Whether the account's key backup exists on the server, and whether this session uses it. */
export type RecoveryMode = 'loading' | 'active' | 'available' | 'none';

export async function readRecoveryMode(client: RecoveryClient): Promise<Exclude<RecoveryMode, 'loading'>> {
  try {
    const [status, exists] = await Promise.all([
      client.encryptionStatus<EncryptionStatus>(),
      client.keyBackupExistsOnServer<boolean>(),
    ]);
    if (!exists) return 'none';
    return status.backupEnabled ? 'active' : 'available';
  } catch {
    return 'none';
  }
}

/** The core code of a failure, if it has one. */
export function coreCode(failure: unknown): string | undefined {
  if (typeof failure !== 'object' || failure === null) return undefined;
  const code = (failure as { code?: unknown }).code;
  return typeof code === 'string' ? code : undefined;
}
