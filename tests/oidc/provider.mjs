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
// Prints "listening <issuer>" once it accepts requests.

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

const provider = new Provider(issuer, {
  clients: config.clients,
  cookies: { keys: config.cookieKeys },
  findAccount: (ctx, id) => (id === user.id
    ? { accountId: id, claims: () => ({ sub: id, name: user.name }) }
    : undefined),
  claims: { openid: ['sub'], profile: ['name'] },
  interactions: { url: (ctx, interaction) => `/interaction/${interaction.uid}` },
  features: { devInteractions: { enabled: false } },
  // Tokens, codes and grants live in memory only, and only for this run.
  ttl: { AccessToken: 3600, AuthorizationCode: 600, IdToken: 3600, Interaction: 3600,
         Session: 3600, Grant: 3600 },
});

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

server.listen(config.port, '127.0.0.1', () => {
  console.log(`listening ${issuer}`);
});

// Everything lives in memory: stopping needs no wait for open connections.
for (const signal of ['SIGTERM', 'SIGINT']) {
  process.on(signal, () => process.exit(0));
}
