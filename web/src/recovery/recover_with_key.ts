/** Unlocking the account's stored secrets with a recovery key (or passphrase) typed by the
 * person, and what came of it. */
import { coreCode, type EncryptionStatus, type RecoveryClient } from './encryption_facts';

/** How long a session whose identity keys were just unlocked waits for its own signature to
 * come back from the server before it counts as verified. */
export const VERIFIED_WAIT_MS = 20_000;

export type RecoveryResult = 'verified' | 'backup-only' | 'invalid-key' | 'nothing-stored';

async function statusOrNothing(client: RecoveryClient): Promise<EncryptionStatus | null> {
  try {
    return await client.encryptionStatus<EncryptionStatus>();
  } catch {
    return null;
  }
}

/** Whether the core reports this session verified within the limit. The watch's first event is
 * the current status, so a session verified by now answers at once. */
function becomesVerified(client: RecoveryClient, limitMs: number): Promise<boolean> {
  return new Promise((resolve) => {
    let settled = false;
    let stop = () => {};
    const settle = (verified: boolean) => {
      if (settled) return;
      settled = true;
      clearTimeout(timer);
      stop();
      resolve(verified);
    };
    const timer = setTimeout(() => settle(false), limitMs);
    const subscription = client.watchEncryptionStatus((status: EncryptionStatus | null) => {
      if (status?.deviceVerified) settle(true);
    });
    stop = () => subscription.cancel();
    if (settled) stop();
  });
}

/** Runs the recovery. A wrong key and an account with nothing stored are results; any other
 * failure is thrown as it came. */
export async function recoverWithKey(client: RecoveryClient, key: string, limitMs = VERIFIED_WAIT_MS): Promise<RecoveryResult> {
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
  // The identity's keys are here now: this session signs itself, and the server's answer to
  // that comes a moment later.
  if (status.crossSigningComplete && (await becomesVerified(client, limitMs))) return 'verified';
  return status.backupEnabled ? 'backup-only' : 'nothing-stored';
}
