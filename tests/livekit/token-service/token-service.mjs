// The call tests' token service, on loopback only. It answers the two token requests of a
// MatrixRTC client: it checks the Matrix OpenID token with the homeserver's federation
// userinfo endpoint and mints a LiveKit access token for the room with the test key.
//
//   node token-service.mjs --homeserver URL --livekit-state FILE [--no-get-token]
//                          [--refuse-delay-fields]
//
// --no-get-token: answers 404 to "/get_token", as a service of the older kind.
// --refuse-delay-fields: answers 400 M_BAD_JSON to a "/sfu/get" carrying the delay fields.
// --report-openid-tokens: prints each OpenID token it is given ("openid TOKEN"), for the test
// that checks that the program never logs one.
// It also serves a client well-known document whose foci name this service, for the tests
// that point the program's discovery here.
// Prints "listening PORT" once it listens, then one line per request: "request PATH STATUS" and
// the names of the body's fields (never their values, which hold the OpenID token).
import { readFileSync } from "node:fs";
import { createServer } from "node:http";
import { AccessToken } from "livekit-server-sdk";

const args = process.argv.slice(2);
const option = (name) => {
  const at = args.indexOf(name);
  return at >= 0 ? args[at + 1] : undefined;
};
const homeserver = option("--homeserver");
const livekit = JSON.parse(readFileSync(option("--livekit-state"), "utf8"));
const getTokenServed = !args.includes("--no-get-token");
const refuseDelayFields = args.includes("--refuse-delay-fields");
const reportOpenIdTokens = args.includes("--report-openid-tokens");
let ownUrl = "";

async function userOfOpenIdToken(token) {
  if (!token || typeof token.access_token !== "string") return null;
  if (reportOpenIdTokens) console.log(`openid ${token.access_token}`);
  const url = `${homeserver}/_matrix/federation/v1/openid/userinfo?access_token=${encodeURIComponent(token.access_token)}`;
  const response = await fetch(url);
  if (!response.ok) return null;
  const body = await response.json();
  return typeof body.sub === "string" ? body.sub : null;
}

async function mint(identity, room) {
  const token = new AccessToken(livekit.api_key, livekit.api_secret, { identity, ttl: "10m" });
  token.addGrant({ room, roomJoin: true, canPublish: true, canSubscribe: true });
  return { url: livekit.ws_url, jwt: await token.toJwt() };
}

function wellKnown() {
  return {
    "m.homeserver": { base_url: homeserver },
    "org.matrix.msc4143.rtc_foci": [
      { type: "nextgen_new_foci_type" },
      { type: "livekit" },
      { type: "livekit", livekit_service_url: `${ownUrl}/ ` },
    ],
  };
}

async function answer(path, body) {
  if (path === "/.well-known/matrix/client") return [200, wellKnown()];
  if (path === "/get_token") {
    if (!getTokenServed) return [404, { errcode: "M_NOT_FOUND" }];
    const user = await userOfOpenIdToken(body.openid_token);
    if (!user || user !== body.member?.claimed_user_id) return [401, { errcode: "M_UNAUTHORIZED" }];
    return [200, await mint(`${user}:${body.member.claimed_device_id}`, body.room_id)];
  }
  if (path === "/sfu/get") {
    if (refuseDelayFields && "delay_id" in body) return [400, { errcode: "M_BAD_JSON" }];
    const user = await userOfOpenIdToken(body.openid_token);
    if (!user) return [401, { errcode: "M_UNAUTHORIZED" }];
    return [200, await mint(`${user}:${body.device_id}`, body.room)];
  }
  return [404, { errcode: "M_NOT_FOUND" }];
}

const server = createServer((request, response) => {
  let text = "";
  request.on("data", (chunk) => (text += chunk));
  request.on("end", async () => {
    let status = 400;
    let reply = { errcode: "M_NOT_JSON" };
    let fields = [];
    try {
      const body = request.method === "POST" ? JSON.parse(text) : {};
      fields = Object.keys(body).sort();
      [status, reply] = await answer(request.url, body);
    } catch {
      // not JSON: answered 400 as above
    }
    console.log(`request ${request.url} ${status} ${fields.join(",")}`);
    response.writeHead(status, { "Content-Type": "application/json" });
    response.end(JSON.stringify(reply));
  });
});
server.listen(0, "127.0.0.1", () => {
  ownUrl = `http://127.0.0.1:${server.address().port}`;
  console.log(`listening ${server.address().port}`);
});
process.on("SIGTERM", () => server.close(() => process.exit(0)));
