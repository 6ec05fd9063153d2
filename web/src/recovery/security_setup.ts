/** Setting up (or starting over with) the account's encryption: a new identity, then recovery
 * with a new recovery key that the person saves; and the lighter steps for an account whose
 * identity is already complete in this session. */
import type { ParseKeys } from 'i18next';

import { errorText } from '../feedback/error_text';
import { i18n } from '../i18n/i18n';
import { hasRecoveryKey, type EncryptionStatus, type RecoveryClient, type UserTrust } from './encryption_facts';
import { isUiaCancelled, UIA_CANCELLED } from './identity_reset';

export interface SetupDeps {
  client: RecoveryClient;
  ownUserId: string;
  /** Asks a danger confirmation; answers whether the person confirmed. */
  confirmOverwrite(): Promise<boolean>;
  /** The identity reset with re-authentication. */
  resetIdentity(): Promise<void>;
  showRecoveryKey(key: string, isRegenerating: boolean): void;
  refreshRecoveryMode(): void;
  success(textKey: ParseKeys): void;
  failure(textKey: ParseKeys, error: string): void;
}

export type SetupOutcome = 'done' | 'declined' | 'failed';

/** Whether the account already has something a new set-up would replace; a check that fails
 * counts as yes, so nothing is replaced without asking. */
async function hasExistingSetup(client: RecoveryClient, ownUserId: string): Promise<boolean> {
  try {
    const [status, trust] = await Promise.all([
      client.encryptionStatus<EncryptionStatus>(),
      client.userTrust<UserTrust>(ownUserId),
    ]);
    return hasRecoveryKey(status) || trust.hasIdentity || status.backupEnabled;
  } catch {
    return true;
  }
}

/** Makes recovery with a new key and shows the key to be saved. */
async function enableRecoveryAndShow(deps: SetupDeps): Promise<SetupOutcome> {
  try {
    const key = await deps.client.enableRecovery<string>();
    if (typeof key !== 'string' || !key) throw new Error(i18n.t('settings.keyBackup.couldNotGenerateKey'));
    deps.showRecoveryKey(key, false);
    deps.refreshRecoveryMode();
    deps.success('settings.keyBackup.setupSuccess');
    return 'done';
  } catch (failure) {
    deps.failure('settings.keyBackup.setupFailed', errorText(failure));
    return 'failed';
  }
}

/** The full set-up: replaces the identity (after asking, when there is one) and sets up
 * recovery. It stops when the identity could not be set up: recovery without one would leave
 * the person with a key that verifies nothing. */
export async function securitySetup(deps: SetupDeps): Promise<SetupOutcome> {
  if (await hasExistingSetup(deps.client, deps.ownUserId)) {
    if (!(await deps.confirmOverwrite())) return 'declined';
  }
  try {
    await deps.resetIdentity();
  } catch (failure) {
    if (isUiaCancelled(failure)) deps.failure('settings.keyBackup.setupFailed', UIA_CANCELLED);
    else deps.failure('settings.keyBackup.crossSigningFailed', errorText(failure));
    return 'failed';
  }
  return enableRecoveryAndShow(deps);
}

/** Sets recovery up for an account whose identity this session holds in full: no reset is
 * needed, only recovery with a new key. Otherwise it is the full set-up. */
export async function setUpRecovery(deps: SetupDeps): Promise<SetupOutcome> {
  let status: EncryptionStatus | null = null;
  try {
    status = await deps.client.encryptionStatus<EncryptionStatus>();
  } catch {
    status = null;
  }
  if (!status?.crossSigningComplete) return securitySetup(deps);
  return enableRecoveryAndShow(deps);
}

/** Replaces the recovery key; the old one stops working. */
export async function changeRecoveryKey(deps: SetupDeps): Promise<SetupOutcome> {
  try {
    const key = await deps.client.resetRecoveryKey<string>();
    if (typeof key !== 'string' || !key) throw new Error(i18n.t('settings.keyBackup.couldNotGenerateKey'));
    deps.showRecoveryKey(key, true);
    deps.refreshRecoveryMode();
    return 'done';
  } catch (failure) {
    deps.failure('settings.encryption.changeKeyFailed', errorText(failure));
    return 'failed';
  }
}
