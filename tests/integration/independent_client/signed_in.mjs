// What the independent client's programs share: a way to fail within two minutes, and a
// matrix-js-sdk client signed in by password as a new device, its Rust crypto started.

import * as sdk from "matrix-js-sdk";
import { logger } from "matrix-js-sdk/lib/logger.js";

logger.setLevel("error");

// Makes the program's failure: the message on stderr (named by `program`), exit status 1. The
// program fails by itself after two minutes.
export function failure(program) {
  const fail = (message) => {
    console.error(`${program}: ${message}`);
    process.exit(1);
  };
  setTimeout(() => fail("timed out"), 120_000).unref();
  return fail;
}

// A new device of the user, signed in with the password and named `deviceName`.
export async function signIn(baseUrl, userId, password, deviceName) {
  const login = await sdk.createClient({ baseUrl }).login("m.login.password", {
    identifier: { type: "m.id.user", user: userId },
    password,
    initial_device_display_name: deviceName,
  });
  const client = sdk.createClient({
    baseUrl,
    userId: login.user_id,
    deviceId: login.device_id,
    accessToken: login.access_token,
  });
  await client.initRustCrypto({ useIndexedDB: false });
  return client;
}
