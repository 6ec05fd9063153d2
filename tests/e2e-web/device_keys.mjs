// Device keys for a session signed in by HTTP, so that other clients know it as a device that
// can take part in a verification: an Ed25519 key signing the device's key document and a
// Curve25519 key, uploaded as another client's session would.
import crypto from 'node:crypto';

import { newKey, signed, unpadded } from './identity_reset.mjs';
import { request } from './matrix_user.mjs';

export async function uploadDeviceKeys(token, userId, deviceId) {
  const signing = newKey();
  const { publicKey } = crypto.generateKeyPairSync('x25519');
  const curve = unpadded(Buffer.from(publicKey.export({ format: 'jwk' }).x, 'base64url'));
  const deviceKeys = {
    user_id: userId,
    device_id: deviceId,
    algorithms: ['m.olm.v1.curve25519-aes-sha2', 'm.megolm.v1.aes-sha2'],
    keys: { [`curve25519:${deviceId}`]: curve, [`ed25519:${deviceId}`]: signing.id },
  };
  const signature = signed(deviceKeys, userId, signing).signatures[userId][`ed25519:${signing.id}`];
  await request(token, 'POST', '/keys/upload', {
    device_keys: { ...deviceKeys, signatures: { [userId]: { [`ed25519:${deviceId}`]: signature } } },
  });
}
