// Fills the run's homeserver for the page's figures and writes what the engines need to a JSON
// file: two users to sign in (one per engine), two small rooms to switch between and a room of
// 10,000 messages written by a third user before the others joined.
// Usage: node seed.mjs <output file>
import fs from 'node:fs';

import { registerUser } from '../../tests/e2e-web/homeserver.mjs';
import { matrixUser } from '../../tests/e2e-web/matrix_user.mjs';

const LONG_ROOM_EVENTS = Number(process.env.BENCH_LONG_ROOM_EVENTS ?? 10_000);
const SMALL_ROOM_MESSAGES = 40;
const BATCH = 20;

const [chromiumUser, shellUser, writer] = await Promise.all([registerUser(), registerUser(), registerUser()]);
const writerHttp = await matrixUser(writer);
const readers = await Promise.all([matrixUser(chromiumUser), matrixUser(shellUser)]);

/** Sends `count` numbered messages, a bounded number at a time, in order within each batch. */
async function fill(roomId, count, label) {
  for (let start = 0; start < count; start += BATCH) {
    const batch = [];
    for (let i = start; i < Math.min(start + BATCH, count); i++) batch.push(writerHttp.send(roomId, `${label} ${i}`));
    await Promise.all(batch);
  }
}

async function room(name, count, label) {
  const roomId = await writerHttp.createRoom(name);
  await fill(roomId, count, label);
  for (const user of [chromiumUser, shellUser]) await writerHttp.invite(roomId, user.userId);
  for (const reader of readers) await reader.join(roomId);
  return roomId;
}

const started = Date.now();
const rooms = {
  talk: await room('Harbour talk', SMALL_ROOM_MESSAGES, 'Harbour note'),
  quay: await room('Quay', SMALL_ROOM_MESSAGES, 'Quay note'),
  logbook: await room('Logbook', LONG_ROOM_EVENTS, 'entry'),
};
fs.writeFileSync(process.argv[2], JSON.stringify({ users: { chromium: chromiumUser, shell: shellUser }, rooms, longRoomEvents: LONG_ROOM_EVENTS }));
console.log(`seeded ${LONG_ROOM_EVENTS + 2 * SMALL_ROOM_MESSAGES} messages in ${((Date.now() - started) / 1000).toFixed(0)} s`);
