/** Unlocking the account's stored secrets with a recovery key (or passphrase) typed by the
 * person, and what came of it. */
import { coreCode, type EncryptionStatus, type RecoveryClient } from './encryption_facts';

export type RecoveryResult = 'verified' | 'backup-only' | 'invalid-key' | 'nothing-stored';

async function statusOrNothing(client: RecoveryClient): Promise<EncryptionStatus | null> {
  try {
    return await client.encryptionStatus<EncryptionStatus>();
  } catch {
    return null;
  }
}

/** Runs the recovery. A wrong key and an account with nothing stored are results; any other
 * failure is thrown as it came. */
export async function recoverWithKey(client: RecoveryClient, key: string): Promise<RecoveryResult> {
  try {
    await client.recover(key.trim());
  } catch (failure) {
    if (coreCode(failure) === 'wrongRecoveryKey') return 'invalid-key';
    const status = await statusOrNothing(client);
    if (status?.recovery === 'disabled') return 'nothing-stored';
    throw failure;
  }
  const status = await client.encryptionStatus<EncryptionStatus>();
  if (status.deviceVerified) return 'verified';
  return status.backupEnabled ? 'backup-only' : 'nothing-stored';
}
