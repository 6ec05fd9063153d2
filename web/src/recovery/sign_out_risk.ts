/** Whether signing this session out would lose the account's encrypted history: it is the
 * last session a new one could get the room keys from, and the keys are not kept where a new
 * session could unlock them (a key backup whose key sits only on this device does not count). */
import type { DeviceInfo } from '../user_settings/sessions/session_rows';
import { hasRecoveryKey, type EncryptionStatus, type RecoveryClient } from './encryption_facts';

export async function signOutLosesHistory(client: Pick<RecoveryClient, 'encryptionStatus' | 'devices'>): Promise<boolean> {
  let status: EncryptionStatus | null;
  try {
    status = await client.encryptionStatus<EncryptionStatus | null>();
  } catch {
    status = null;
  }
  // A client that cannot answer this cannot set anything up either: let the sign-out go on.
  if (typeof status !== 'object' || status === null) return false;
  if (hasRecoveryKey(status)) return false;
  let devices: DeviceInfo[] = [];
  try {
    devices = await client.devices<DeviceInfo[]>();
  } catch {
    devices = [];
  }
  // Only a session the account's identity vouches for is given the keys by a new one.
  return !devices.some((device) => !device.isCurrent && device.crossSignedByOwner);
}
