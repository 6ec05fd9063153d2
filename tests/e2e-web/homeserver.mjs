// The run's throwaway homeserver (started by ./run), and users made on it directly through its
// shared-secret admin registration, for tests that need an account before the page signs in.
import crypto from 'node:crypto';
import fs from 'node:fs';

const stateFile = process.env.HALVORSINE_HOMESERVER_STATE;

/** The homeserver's state (its `base_url`, `server_name` and registration secret); throws when
 * ./run started none. */
export function homeserver() {
  if (!stateFile || !fs.existsSync(stateFile)) {
    throw new Error('no test homeserver: HALVORSINE_HOMESERVER_STATE names no state file');
  }
  return JSON.parse(fs.readFileSync(stateFile, 'utf8'));
}

async function json(response, what) {
  const body = await response.json().catch(() => null);
  if (!response.ok) throw new Error(`${what} failed: HTTP ${response.status} ${JSON.stringify(body)}`);
  return body;
}

/** Registers a fresh user with a random name and password; answers { userId, localpart,
 * password }. */
export async function registerUser() {
  const server = homeserver();
  const url = `${server.base_url}/_synapse/admin/v1/register`;
  const { nonce } = await json(await fetch(url), 'the registration nonce request');
  const localpart = `user-${crypto.randomBytes(6).toString('hex')}`;
  const password = crypto.randomBytes(18).toString('base64url');
  const mac = crypto.createHmac('sha1', server.registration_shared_secret);
  for (const part of [nonce, localpart, password]) mac.update(part).update('\0');
  mac.update('notadmin');
  const body = { nonce, username: localpart, password, admin: false, mac: mac.digest('hex') };
  const made = await json(
    await fetch(url, { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(body) }),
    `registering ${localpart}`,
  );
  return { userId: made.user_id, localpart, password };
}

/** Whether the server still accepts the access token (false once it has been logged out). */
export async function tokenAccepted(accessToken) {
  const response = await fetch(`${homeserver().base_url}/_matrix/client/v3/account/whoami`, {
    headers: { Authorization: `Bearer ${accessToken}` },
  });
  return response.status === 200;
}
