// The other user of a journey, speaking to the test homeserver by raw HTTP: the page has no
// composer or invite dialog yet, so the other side's messages and invites come from here.
import assert from 'node:assert/strict';
import crypto from 'node:crypto';

import { homeserver } from './homeserver.mjs';
import { until } from './until.mjs';

/** One client-server request as a user; answers the JSON body, throws on an error status. */
export async function request(token, method, path, body) {
  const response = await fetch(`${homeserver().base_url}/_matrix/client/v3${path}`, {
    method,
    headers: { Authorization: `Bearer ${token}`, 'Content-Type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const answer = await response.json().catch(() => null);
  if (!response.ok) throw new Error(`${method} ${path} failed: HTTP ${response.status} ${JSON.stringify(answer)}`);
  return answer;
}

const segment = encodeURIComponent;

/** A fresh access token for a registered user, from a password login on a device of its own. */
export async function accessToken(user) {
  const response = await fetch(`${homeserver().base_url}/_matrix/client/v3/login`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({
      type: 'm.login.password',
      identifier: { type: 'm.id.user', user: user.localpart },
      password: user.password,
    }),
  });
  const { access_token: token } = await response.json().catch(() => ({}));
  if (!token) throw new Error(`signing ${user.localpart} in by HTTP failed: HTTP ${response.status}`);
  return token;
}

/** Signs a registered user in on a device of its own; answers the calls it can make. */
export async function matrixUser(user) {
  const token = await accessToken(user);
  return {
    userId: user.userId,
    async createRoom(name, invite = []) {
      const { room_id: roomId } = await request(token, 'POST', '/createRoom', { name, preset: 'private_chat', invite });
      return roomId;
    },
    invite: (roomId, userId) => request(token, 'POST', `/rooms/${segment(roomId)}/invite`, { user_id: userId }),
    join: (roomId) => request(token, 'POST', `/join/${segment(roomId)}`, {}),
    send: (roomId, body, mentions) =>
      request(token, 'PUT', `/rooms/${segment(roomId)}/send/m.room.message/${crypto.randomUUID()}`, {
        msgtype: 'm.text',
        body,
        ...(mentions ? { 'm.mentions': { user_ids: mentions } } : {}),
      }),
    tags: (roomId) => request(token, 'GET', `/user/${segment(user.userId)}/rooms/${segment(roomId)}/tags`),
    accountData: (type) => request(token, 'GET', `/user/${segment(user.userId)}/account_data/${segment(type)}`).catch(() => null),
  };
}

/** The sender's newest message in the room as the server holds it, once `check` accepts it. */
export function newestMessage(token, roomId, sender, check) {
  return until(async () => {
    const page = await request(token, 'GET', `/rooms/${segment(roomId)}/messages?dir=b&limit=30`);
    const newest = page.chunk.find((event) => event.type === 'm.room.message' && event.sender === sender);
    assert.ok(newest, 'no message yet');
    check(newest);
    return newest;
  });
}
