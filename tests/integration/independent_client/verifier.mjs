// A second device of an account, signed in with a Matrix client that is not ours (matrix-js-sdk
// with its Rust crypto), for the verification integration test: it verifies itself with one of
// the account's other devices by emoji, as the requester ("request") or as the side asked
// ("respond"). It reports each step as one line on stdout: "device <its id>" once it syncs,
// "emojis <the symbols, as a JSON array>" when the comparison shows, and "done" once both sides
// confirmed; it confirms as soon as it sees the emojis (the test compares them). It fails after
// two minutes.
//
//   node verifier.mjs <homeserver URL> <user id> <password> <request|respond>

import * as sdk from "matrix-js-sdk";
import { CryptoEvent } from "matrix-js-sdk/lib/crypto-api/CryptoEvent.js";
import {
  VerificationPhase,
  VerificationRequestEvent,
  VerifierEvent,
} from "matrix-js-sdk/lib/crypto-api/verification.js";

import { failure, signIn } from "./signed_in.mjs";

const [baseUrl, userId, password, role] = process.argv.slice(2);
const fail = failure("verifier");
const client = await signIn(baseUrl, userId, password, "independent verifier");
const crypto = client.getCrypto();

// Runs the emoji comparison of a verifier to its end.
async function compare(verifier) {
  verifier.on(VerifierEvent.ShowSas, async (sas) => {
    console.log(`emojis ${JSON.stringify(sas.sas.emoji.map(([symbol]) => symbol))}`);
    await sas.confirm();
  });
  verifier.on(VerifierEvent.Cancel, (e) => fail(`cancelled: ${e?.message ?? e}`));
  await verifier.verify();
  console.log("done");
  client.stopClient();
  process.exit(0);
}

// Waits until the request reaches one of `phases`.
const phaseOf = (request, phases) =>
  new Promise((resolve) => {
    const check = () => phases.includes(request.phase) && resolve(request.phase);
    request.on(VerificationRequestEvent.Change, check);
    check();
  });

if (role === "respond") {
  client.on(CryptoEvent.VerificationRequestReceived, async (request) => {
    await request.accept();
    await phaseOf(request, [VerificationPhase.Started, VerificationPhase.Cancelled]);
    if (!request.verifier) fail("no emoji comparison started");
    await compare(request.verifier);
  });
}

const prepared = new Promise((resolve) =>
  client.on(sdk.ClientEvent.Sync, (state) => state === "PREPARED" && resolve()),
);
await client.startClient({ initialSyncLimit: 1 });
await prepared;
// A request from a device this one has not fetched the keys of is ignored.
await crypto.getUserDeviceInfo([userId], true);
console.log(`device ${client.getDeviceId()}`);

if (role === "request") {
  // The account's identity is known once its own keys were fetched.
  await crypto.getUserVerificationStatus(userId);
  const request = await crypto.requestOwnUserVerification();
  const phase = await phaseOf(request, [VerificationPhase.Ready, VerificationPhase.Cancelled]);
  if (phase !== VerificationPhase.Ready) fail("the request was not accepted");
  await compare(await request.startVerification("m.sas.v1"));
}
