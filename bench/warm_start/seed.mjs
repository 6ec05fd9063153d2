// Fills the bench account on the throwaway homeserver: ROOMS joined rooms in all, DIRECT_CHATS of
// them direct chats with a second user, MESSAGES messages in each, and in MENTIONS of the direct
// chats the last message mentions the bench user (unread); the first group room, "Bench big room",
// holds BIG_ROOM_MESSAGES (default 2,000) messages instead. A fixed amount of work, CONCURRENCY
// requests at once; the first failing request ends the run. Usage:
//   node seed.mjs <base_url> <bench user JSON> <peer user JSON>
// Prints what it made and how long it took; checks the joined count at the end.

const [baseUrl, benchJson, peerJson] = process.argv.slice(2);
const bench = JSON.parse(benchJson);
const peer = JSON.parse(peerJson);
const rooms = Number(process.env.ROOMS ?? 1000);
const directChats = Math.min(Number(process.env.DIRECT_CHATS ?? 50), rooms);
const mentions = Math.min(Number(process.env.MENTIONS ?? 12), directChats);
const messages = Number(process.env.MESSAGES ?? 20);
const concurrency = Number(process.env.ROOM_CONCURRENCY ?? 8);
const bigRoomMessages = Number(process.env.BIG_ROOM_MESSAGES ?? 2000);
const BIG_ROOM_NAME = 'Bench big room';

let transaction = 0;

async function call(user, method, path, body) {
  const response = await fetch(`${baseUrl}/_matrix/client/v3${path}`, {
    method,
    headers: { Authorization: `Bearer ${user.access_token}`, 'Content-Type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
    signal: AbortSignal.timeout(60_000),
  });
  const answer = await response.json().catch(() => null);
  if (!response.ok) throw new Error(`${method} ${path}: HTTP ${response.status} ${JSON.stringify(answer)}`);
  return answer;
}

function send(user, roomId, content) {
  const path = `/rooms/${encodeURIComponent(roomId)}/send/m.room.message/bench-${++transaction}`;
  return call(user, 'PUT', path, content);
}

/** Runs `work(i)` for i in [0, count) with at most `concurrency` at once; the first failure
 * stops taking new work and is thrown. */
async function pool(count, work) {
  let next = 0;
  const worker = async () => {
    while (next < count) await work(next++);
  };
  await Promise.all(Array.from({ length: Math.min(concurrency, count) }, worker));
}

async function groupRoom(i) {
  const big = i === 0;
  const name = big ? BIG_ROOM_NAME : `Bench room ${i + 1}`;
  const { room_id: roomId } = await call(bench, 'POST', '/createRoom', { name, preset: 'private_chat' });
  for (let m = 0; m < (big ? bigRoomMessages : messages); m++) {
    await send(bench, roomId, { msgtype: 'm.text', body: `Message ${m + 1} in bench room ${i + 1}` });
  }
}

const direct = [];
async function directChat(i) {
  const { room_id: roomId } = await call(peer, 'POST', '/createRoom', {
    preset: 'trusted_private_chat',
    is_direct: true,
    invite: [bench.user_id],
  });
  await call(bench, 'POST', `/join/${encodeURIComponent(roomId)}`, {});
  direct[i] = roomId;
  for (let m = 0; m < messages; m++) {
    const last = m === messages - 1;
    const content = last && i < mentions
      ? { msgtype: 'm.text', body: `${bench.localpart}: a question for you (${i + 1})`, 'm.mentions': { user_ids: [bench.user_id] } }
      : { msgtype: 'm.text', body: `Direct message ${m + 1} (${i + 1})` };
    await send(peer, roomId, content);
  }
}

const started = performance.now();
await pool(directChats, directChat);
await call(bench, 'PUT', `/user/${encodeURIComponent(bench.user_id)}/account_data/m.direct`, { [peer.user_id]: direct });
await pool(rooms - directChats, groupRoom);
const { joined_rooms: joined } = await call(bench, 'GET', '/joined_rooms');
if (joined.length !== rooms) throw new Error(`the bench user is in ${joined.length} rooms, not ${rooms}`);
const seconds = (performance.now() - started) / 1000;
console.log(
  `seeded ${rooms} rooms (${directChats} direct chats, ${mentions} with an unread mention), ` +
    `${messages} messages each (${bigRoomMessages} in "${BIG_ROOM_NAME}"), in ${seconds.toFixed(1)} s (${concurrency} requests at once)`,
);
