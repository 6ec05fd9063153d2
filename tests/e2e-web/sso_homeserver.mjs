// A homeserver of a test's own that offers single sign-on through the test OpenID provider
// (homeserverctl start --oidc), so that the run's shared homeserver keeps its password-only
// sign-in; and the provider's pages walked in a browser page, as a person would.
import { execFile } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { promisify } from 'node:util';
import { fileURLToPath } from 'node:url';

const run = promisify(execFile);
const here = path.dirname(fileURLToPath(import.meta.url));
const homeserverctl = path.resolve(here, '../homeserver/homeserverctl');
const START_LIMIT_MS = 120_000;

/** Starts the homeserver with its provider; answers its state (`base_url`, `server_name`,
 * `oidc` with the provider's `idp_id`, `login` and `password`), the provider user's Matrix id
 * as `ssoUserId`, and `stop`. Its log goes to `logFile`. With `mode` "oauth" the homeserver
 * delegates sign-in to the provider instead, and the state names it under `oauth` (and `oidc`,
 * for `signInAtProvider`). */
export async function startSsoHomeserver(logFile, mode = 'oidc') {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'halvorsine-sso-homeserver-'));
  const stateFile = path.join(dir, 'homeserver.json');
  const stop = async () => {
    await run(homeserverctl, ['stop', '--state', stateFile]).catch(() => {});
    fs.rmSync(dir, { recursive: true, force: true });
  };
  try {
    const { stdout, stderr } = await run(homeserverctl, ['start', `--${mode}`, '--state', stateFile], {
      timeout: START_LIMIT_MS,
    });
    fs.appendFileSync(logFile, stdout + stderr);
  } catch (error) {
    fs.appendFileSync(logFile, `${error.stdout ?? ''}${error.stderr ?? ''}`);
    await stop();
    throw new Error(`the ${mode} homeserver did not start (see ${logFile})`);
  }
  const state = JSON.parse(fs.readFileSync(stateFile, 'utf8'));
  const provider = state.oidc ?? state.oauth;
  return { ...state, oidc: provider, ssoUserId: `@${provider.login}:${state.server_name}`, stop };
}

/** Signs in on the provider's page that `tab` (a Playwright page) was sent to and allows the
 * homeserver access; the tab then goes on to wherever the homeserver sends it. */
export async function signInAtProvider(tab, oidc, timeout) {
  await tab.locator('h1', { hasText: 'Sign in' }).waitFor({ timeout });
  await tab.locator('input[name="login"]').fill(oidc.login);
  await tab.locator('input[name="password"]').fill(oidc.password);
  await tab.locator('button[type="submit"]').click();
  await tab.locator('h1', { hasText: 'Allow access' }).waitFor({ timeout });
  await tab.locator('button[type="submit"]').click();
}
