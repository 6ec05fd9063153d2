// The OpenID provider of the sign-in tests: `oidc-provider` on loopback, with one test user and
// the clients its configuration file names. Its own login and consent pages are plain HTML
// forms, so a test can walk them with plain HTTP requests, as a browser would.
//
//   node provider.mjs CONFIG_FILE
//
// CONFIG_FILE (JSON, written by the test harness):
//   port      loopback port to listen on
//   user      {"id": login name and subject, "password": ..., "name": display name}
//   clients   client metadata as oidc-provider takes it (client_id, client_secret, ...)
//   cookieKeys  secrets that sign the provider's cookies
//   oauth     optional: the provider as the authorization server of a homeserver that delegates
//             sign-in to it: {"adapterPort", "homeserver" (base URL), "secret" (shared with the
//             homeserver), "introspector" {client_id, client_secret}, "accessTokenLifetime"
//             (seconds)}
// Prints "listening <issuer>" once it accepts requests.
//
// With "oauth" it takes dynamic client registration, the authorization code with PKCE, refresh
// tokens, revocation, introspection and the device authorization grant, with the Matrix client
// scopes. Beside it a small adapter on "adapterPort" speaks the homeserver's side of delegated
// sign-in: the homeserver reads the provider's metadata there and asks it about tokens with the
// shared secret; the adapter asks the provider's real introspection with client credentials and,
// as an account service would, makes sure the user and the device exist on the homeserver.

import { readFileSync } from 'node:fs';
import http from 'node:http';
import Provider from 'oidc-provider';

const config = JSON.parse(readFileSync(process.argv[2], 'utf8'));
const issuer = `http://127.0.0.1:${config.port}`;
const user = config.user;

function escapeHtml(text) {
  return String(text).replace(/[&<>"']/g, (c) => `&#${c.charCodeAt(0)};`);
}

function page(res, status, title, body) {
  res.writeHead(status, {
    'Content-Type': 'text/html; charset=utf-8',
    'Cache-Control': 'no-store',
  });
  res.end(`<!doctype html><html><head><title>${escapeHtml(title)}</title></head>` +
          `<body><h1>${escapeHtml(title)}</h1>${body}</body></html>`);
}

function loginForm(uid, error) {
  const note = error ? `<p class="error">${escapeHtml(error)}</p>` : '';
  return `${note}<form method="post" action="/interaction/${escapeHtml(uid)}/login">` +
    '<input type="text" name="login" autocomplete="username">' +
    '<input type="password" name="password" autocomplete="current-password">' +
    '<button type="submit">Sign in</button></form>';
}

function consentForm(uid, clientId) {
  return `<p>Allow ${escapeHtml(clientId)} to use your account?</p>` +
    `<form method="post" action="/interaction/${escapeHtml(uid)}/confirm">` +
    '<button type="submit">Allow</button></form>';
}

async function readForm(req) {
  const chunks = [];
  for await (const chunk of req) chunks.push(chunk);
  return new URLSearchParams(Buffer.concat(chunks).toString('utf8'));
}

const oauth = config.oauth;
const kMatrixApiScope = 'urn:matrix:org.matrix.msc2967.client:api:*';
// The device scope names the device, so it cannot be listed ahead, and the provider passes only
// listed scopes on. The device a grant was allowed for is kept here instead, and each token of
// the grant names it (`device_id`, which the homeserver reads from the introspection).
const kDeviceScope = /^urn:matrix:org\.matrix\.msc2967\.client:device:([A-Za-z0-9._~-]{1,255})$/;
const deviceOfGrant = new Map();
const deviceOfInteraction = new Map();
function deviceOfScope(scope) {
  for (const item of String(scope ?? '').split(' ')) {
    const match = kDeviceScope.exec(item);
    if (match) return match[1];
  }
  return undefined;
}
const oauthSettings = oauth ? {
  scopes: ['openid', 'offline_access', kMatrixApiScope],
  extraTokenClaims: async (ctx, token) => {
    const granted = deviceOfGrant.get(token.grantId);
    return granted ? { device_id: granted.device } : undefined;
  },
  discovery: { account_management_uri: `${issuer}/account` },
  // Every client that may refresh gets a refresh token, without asking for offline access.
  issueRefreshToken: async (ctx, client) => client.grantTypeAllowed('refresh_token'),
  // A homeserver-issued scope is no resource server's: the tokens stay opaque.
  clientDefaults: { grant_types: ['authorization_code', 'refresh_token'],
                    response_types: ['code'], token_endpoint_auth_method: 'none' },
} : {};
const oauthFeatures = oauth ? {
  registration: { enabled: true },
  revocation: { enabled: true },
  introspection: { enabled: true },
  deviceFlow: { enabled: true },
} : {};

const provider = new Provider(issuer, {
  ...oauthSettings,
  clients: config.clients,
  cookies: { keys: config.cookieKeys },
  findAccount: (ctx, id) => (id === user.id
    ? { accountId: id, claims: () => ({ sub: id, name: user.name }) }
    : undefined),
  claims: { openid: ['sub'], profile: ['name'] },
  interactions: { url: (ctx, interaction) => `/interaction/${interaction.uid}` },
  features: { devInteractions: { enabled: false }, ...oauthFeatures },
  // Tokens, codes and grants live in memory only, and only for this run.
  ttl: { AccessToken: oauth?.accessTokenLifetime ?? 3600, AuthorizationCode: 600, IdToken: 3600,
         Interaction: 3600, Session: 3600, Grant: 3600, RefreshToken: 86400,
         DeviceCode: 600, ClientCredentials: 600 },
});

// The provider drops the unlisted device scope from the request before anything else sees it:
// read it from the authorization request itself and keep it under the interactions it goes through.
if (oauth) {
  provider.use(async (ctx, next) => {
    await next();
    // A sign-in goes on under a new interaction after each step: the device follows it.
    const resumed = /^\/auth\/([^/]+)$/.exec(ctx.path);
    const device = resumed ? deviceOfInteraction.get(resumed[1])
      : ctx.path === '/auth' ? deviceOfScope(ctx.query.scope) : undefined;
    const started = /\/interaction\/([^/?]+)/.exec(ctx.response.get('Location') ?? '');
    if (device && started) deviceOfInteraction.set(started[1], device);
  });
}

async function interaction(req, res, url) {
  const [, , uid, action] = url.pathname.split('/');
  const details = await provider.interactionDetails(req, res);
  if (details.uid !== uid) return page(res, 400, 'Unknown sign-in', '');
  const prompt = details.prompt.name;
  if (req.method === 'GET') {
    if (prompt === 'login') return page(res, 200, 'Sign in', loginForm(uid));
    return page(res, 200, 'Allow access', consentForm(uid, details.params.client_id));
  }
  if (req.method === 'POST' && action === 'login' && prompt === 'login') {
    const form = await readForm(req);
    if (form.get('login') !== user.id || form.get('password') !== user.password) {
      return page(res, 200, 'Sign in', loginForm(uid, 'Wrong login or password'));
    }
    return provider.interactionFinished(req, res, { login: { accountId: user.id } },
                                        { mergeWithLastSubmission: false });
  }
  if (req.method === 'POST' && action === 'confirm' && prompt === 'consent') {
    await readForm(req);
    const { missingOIDCScope = [], missingOIDCClaims = [], missingResourceScopes = {} } =
      details.prompt.details;
    const grant = details.grantId
      ? await provider.Grant.find(details.grantId)
      : new provider.Grant({ accountId: details.session.accountId,
                             clientId: details.params.client_id });
    if (missingOIDCScope.length) grant.addOIDCScope(missingOIDCScope.join(' '));
    if (missingOIDCClaims.length) grant.addOIDCClaims(missingOIDCClaims);
    for (const [indicator, scopes] of Object.entries(missingResourceScopes)) {
      grant.addResourceScope(indicator, scopes.join(' '));
    }
    const grantId = await grant.save();
    const device = deviceOfInteraction.get(uid);
    if (device) deviceOfGrant.set(grantId, { device, account: details.session.accountId });
    return provider.interactionFinished(req, res, { consent: { grantId } },
                                        { mergeWithLastSubmission: true });
  }
  return page(res, 400, 'Unexpected request', '');
}

const handleProvider = provider.callback();
const server = http.createServer((req, res) => {
  const url = new URL(req.url, issuer);
  if (!url.pathname.startsWith('/interaction/')) return handleProvider(req, res);
  interaction(req, res, url).catch((error) => {
    page(res, 400, 'Sign-in failed', `<p>${escapeHtml(error.message)}</p>`);
  });
});

async function readBody(req) {
  const chunks = [];
  for await (const chunk of req) chunks.push(chunk);
  return Buffer.concat(chunks).toString('utf8');
}

function answerJson(res, status, body) {
  res.writeHead(status, { 'Content-Type': 'application/json', 'Cache-Control': 'no-store' });
  res.end(JSON.stringify(body));
}

// Asks the homeserver's account-service endpoints, with the shared secret.
async function askHomeserver(path, body) {
  const answer = await fetch(`${oauth.homeserver}/_synapse/mas/${path}`, {
    method: 'POST',
    headers: { Authorization: `Bearer ${oauth.secret}`, 'Content-Type': 'application/json' },
    body: JSON.stringify(body),
  });
  if (!answer.ok) throw new Error(`${path} answered ${answer.status}`);
}

// The homeserver's token question, answered from the provider's own introspection.
async function introspect(req, res) {
  if (req.headers.authorization !== `Bearer ${oauth.secret}`) {
    return answerJson(res, 401, { error: 'invalid_client' });
  }
  const form = new URLSearchParams(await readBody(req));
  const basic = Buffer.from(
    `${oauth.introspector.client_id}:${oauth.introspector.client_secret}`).toString('base64');
  const answer = await fetch(`${issuer}/token/introspection`, {
    method: 'POST',
    headers: { Authorization: `Basic ${basic}`,
               'Content-Type': 'application/x-www-form-urlencoded' },
    body: new URLSearchParams({ token: form.get('token') ?? '' }).toString(),
  });
  const result = await answer.json();
  if (!answer.ok || !result.active) return answerJson(res, 200, { active: false });
  await askHomeserver('provision_user', { localpart: result.sub });
  if (result.device_id) {
    await askHomeserver('upsert_device', { localpart: result.sub, device_id: result.device_id });
  }
  // The homeserver reads a token's end from its remaining lifetime, as of the answer.
  const expiresIn = result.exp ? Math.max(0, result.exp - Math.floor(Date.now() / 1000)) : undefined;
  return answerJson(res, 200, { ...result, username: result.sub, expires_in: expiresIn });
}

// A revoked grant ends its device on the homeserver, as an account service does at sign-out:
// the homeserver then stops taking the grant's tokens at once rather than when its cache ages.
if (oauth) {
  provider.on('grant.revoked', (ctx, grantId) => {
    const granted = deviceOfGrant.get(grantId);
    if (!granted) return;
    deviceOfGrant.delete(grantId);
    askHomeserver('delete_device', { localpart: granted.account, device_id: granted.device })
      .catch((error) => console.error(`ending the device failed: ${error.message}`));
  });
}

async function adapt(req, res) {
  const url = new URL(req.url, issuer);
  if (req.method === 'GET' && url.pathname === '/.well-known/openid-configuration') {
    const answer = await fetch(`${issuer}/.well-known/openid-configuration`);
    return answerJson(res, answer.status, await answer.json());
  }
  if (req.method === 'POST' && url.pathname === '/oauth2/introspect') return introspect(req, res);
  return answerJson(res, 404, { error: 'not_found' });
}

server.listen(config.port, '127.0.0.1', () => {
  if (!oauth) {
    console.log(`listening ${issuer}`);
    return;
  }
  const adapter = http.createServer((req, res) => {
    adapt(req, res).catch((error) => answerJson(res, 502, { error: error.message }));
  });
  adapter.listen(oauth.adapterPort, '127.0.0.1', () => console.log(`listening ${issuer}`));
});

// Everything lives in memory: stopping needs no wait for open connections.
for (const signal of ['SIGTERM', 'SIGINT']) {
  process.on(signal, () => process.exit(0));
}
