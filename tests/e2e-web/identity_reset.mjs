// Replacing a user's cross-signing identity from outside the page, the way another client
// of the account resets it: three new Ed25519 keys uploaded behind the account's password.
import crypto from 'node:crypto';

import { accessToken, request } from './matrix_user.mjs';
import { homeserver } from './homeserver.mjs';

/** The signed-JSON form: keys sorted at every level, no spaces. */
function canonicalJson(value) {
  if (Array.isArray(value)) return `[${value.map(canonicalJson).join(',')}]`;
  if (value && typeof value === 'object') {
    const keys = Object.keys(value).sort();
    return `{${keys.map((key) => `${JSON.stringify(key)}:${canonicalJson(value[key])}`).join(',')}}`;
  }
  return JSON.stringify(value);
}

export const unpadded = (buffer) => buffer.toString('base64').replace(/=+$/, '');

export function newKey() {
  const { publicKey, privateKey } = crypto.generateKeyPairSync('ed25519');
  const raw = Buffer.from(publicKey.export({ format: 'jwk' }).x, 'base64url');
  return { id: unpadded(raw), privateKey };
}

export function signed(object, userId, key) {
  const signature = unpadded(crypto.sign(null, Buffer.from(canonicalJson(object)), key.privateKey));
  return { ...object, signatures: { [userId]: { [`ed25519:${key.id}`]: signature } } };
}

/** Uploads a new master, self-signing and user-signing key for the user. */
export async function resetCrossSigning(user) {
  const token = await accessToken(user);
  const [master, selfSigning, userSigning] = [newKey(), newKey(), newKey()];
  const part = (usage, key) => ({ user_id: user.userId, usage: [usage], keys: { [`ed25519:${key.id}`]: key.id } });
  const body = {
    master_key: part('master', master),
    self_signing_key: signed(part('self_signing', selfSigning), user.userId, master),
    user_signing_key: signed(part('user_signing', userSigning), user.userId, master),
  };
  const url = `${homeserver().base_url}/_matrix/client/v3/keys/device_signing/upload`;
  const first = await fetch(url, {
    method: 'POST',
    headers: { Authorization: `Bearer ${token}`, 'Content-Type': 'application/json' },
    body: JSON.stringify(body),
  });
  if (first.ok) return;
  const { session } = await first.json();
  const auth = { type: 'm.login.password', identifier: { type: 'm.id.user', user: user.localpart }, password: user.password, session };
  await request(token, 'POST', '/keys/device_signing/upload', { ...body, auth });
}
