// A Matrix client that is not ours (matrix-js-sdk with its Rust crypto), for the encryption
// integration test: it signs in, joins the room, and once the message `expected` has arrived
// decrypted it answers `reply` in the room. It reports each step as one line on stdout
// ("ready", "received", "replied") and ends after the reply, or fails after two minutes.
//
//   node client.mjs <homeserver URL> <user id> <password> <room id> <expected> <reply>

import * as sdk from "matrix-js-sdk";

import { failure, signIn } from "./signed_in.mjs";

const [baseUrl, userId, password, roomId, expected, reply] = process.argv.slice(2);
failure("independent client");
const client = await signIn(baseUrl, userId, password, "independent client");

let answered = false;
client.on(sdk.MatrixEventEvent.Decrypted, async (event) => {
  if (answered || event.getRoomId() !== roomId || event.getContent().body !== expected) return;
  answered = true;
  console.log("received");
  await client.sendMessage(roomId, { msgtype: "m.text", body: reply });
  console.log("replied");
  client.stopClient();
  process.exit(0);
});

const prepared = new Promise((resolve) =>
  client.on(sdk.ClientEvent.Sync, (state) => state === "PREPARED" && resolve()),
);
await client.startClient({ initialSyncLimit: 10 });
await prepared;
await client.joinRoom(roomId);
console.log("ready");
