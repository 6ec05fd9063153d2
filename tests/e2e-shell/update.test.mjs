// The update path of the real shell: a copy of the program in a scratch folder, pointed at a
// release registry on loopback and a signing key made here, downloads a newer signed package,
// tells the page, and on install_update replaces its own folder and starts again from it.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import {
  bridge,
  eventually,
  openBridgePage,
  shellBinary,
  shellPids,
  startShellSession,
} from './shell_session.mjs';

// Copying, packing and downloading the whole program takes a while on a busy machine.
const SLOW_MS = 120_000;

const programName = 'halvorsine-e2e-shell';

/** A minisign key made with node's Ed25519, and the files minisign would write for it. */
function makeSigner() {
  const { publicKey, privateKey } = crypto.generateKeyPairSync('ed25519');
  const keyId = crypto.randomBytes(8);
  const rawKey = Buffer.from(publicKey.export({ format: 'jwk' }).x, 'base64url');
  const keyLine = Buffer.concat([Buffer.from('Ed'), keyId, rawKey]).toString('base64');
  return {
    publicKeyFile: `untrusted comment: minisign public key\n${keyLine}\n`,
    /** A prehashed ("ED") signature file over the file at `file`. */
    signatureFile(file) {
      const digest = crypto.createHash('blake2b512').update(fs.readFileSync(file)).digest();
      const signature = crypto.sign(null, digest, privateKey);
      const comment = 'timestamp:1 file:package.tar';
      const signed = Buffer.concat([signature, Buffer.from(comment)]);
      const global = crypto.sign(null, signed, privateKey).toString('base64');
      const line = Buffer.concat([Buffer.from('ED'), keyId, signature]).toString('base64');
      return `untrusted comment: signature\n${line}\ntrusted comment: ${comment}\n${global}\n`;
    },
  };
}

/** The release registry: holds the first manifest request until `release` is called (so the
 * test can watch the page first), offers the package once, and answers 204 afterwards. */
async function startRegistry(packageFile, signature) {
  const manifestRequests = [];
  let releaseFirst;
  const released = new Promise((resolve) => {
    releaseFirst = resolve;
  });
  const server = http.createServer(async (request, response) => {
    if (request.url === '/stable/latest.json') {
      manifestRequests.push(Date.now());
      if (manifestRequests.length > 1) {
        response.writeHead(204).end();
        return;
      }
      await released;
      const { port } = server.address();
      const manifest = {
        version: '99.0.0',
        notes: 'A test release',
        pub_date: new Date().toISOString(),
        platforms: {
          'linux-x86_64': {
            url: `http://127.0.0.1:${port}/package.tar`,
            signature: Buffer.from(signature).toString('base64'),
          },
        },
      };
      response.writeHead(200, { 'Content-Type': 'application/json' }).end(JSON.stringify(manifest));
    } else if (request.url === '/package.tar') {
      response.writeHead(200, { 'Content-Length': fs.statSync(packageFile).size });
      fs.createReadStream(packageFile).pipe(response);
    } else {
      response.writeHead(404).end();
    }
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return {
    url: `http://127.0.0.1:${server.address().port}`,
    manifestRequests,
    release: () => releaseFirst(),
    close: () => new Promise((resolve) => server.close(resolve)),
  };
}

const alive = (pid) => {
  try {
    process.kill(pid, 0);
    return true;
  } catch {
    return false;
  }
};

describe('desktop shell updates', () => {
  let scratch;
  let registry;
  let session;
  let shellPid;

  before(async () => {
    scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'halvorsine-update-'));
    const app = path.join(scratch, 'app');
    const release = path.join(scratch, 'release');
    for (const folder of [app, release]) {
      fs.mkdirSync(folder);
      fs.copyFileSync(shellBinary, path.join(folder, programName));
      fs.chmodSync(path.join(folder, programName), 0o755);
    }
    fs.writeFileSync(path.join(app, 'installed.txt'), 'the running version\n');
    fs.writeFileSync(path.join(release, 'released.txt'), 'version 99.0.0\n');
    const packageFile = path.join(scratch, 'package.tar');
    execFileSync('tar', ['-cf', packageFile, '-C', release, '.']);
    const signer = makeSigner();
    registry = await startRegistry(packageFile, signer.signatureFile(packageFile));
    session = await startShellSession({
      binary: path.join(app, programName),
      env: {
        HALVORSINE_E2E_UPDATE_URL: registry.url,
        HALVORSINE_E2E_UPDATE_KEY: Buffer.from(signer.publicKeyFile).toString('base64'),
      },
    });
    [shellPid] = shellPids(session.driver);
  });

  after(async () => {
    await session?.stop().catch(() => {});
    if (shellPid && alive(shellPid)) process.kill(shellPid, 'SIGTERM');
    await registry?.close();
    if (scratch) fs.rmSync(scratch, { recursive: true, force: true });
  });

  test('a newer signed package is offered, installed over the program and started', async () => {
    const browser = session.browser;
    await openBridgePage(browser);
    // Notes the shell's events as the page receives them.
    await browser.execute(() => {
      const receiver = window.__halvorsineShell;
      const emit = receiver.emit.bind(receiver);
      window.seenEvents = [];
      receiver.emit = (name, payload) => {
        window.seenEvents.push(name);
        return emit(name, payload);
      };
    });
    const manifestRequests = () => registry.manifestRequests.length;
    await eventually(manifestRequests, (count) => count === 1, 'the manifest request', SLOW_MS);
    assert.deepEqual(await bridge(browser, 'invoke', 'update_ready'), { ok: true, json: false });

    registry.release();
    await eventually(
      async () => (await bridge(browser, 'invoke', 'update_ready')).json,
      (ready) => ready === true,
      'update_ready',
      SLOW_MS,
    );
    const seenEvents = () => browser.execute(() => window.seenEvents);
    await eventually(seenEvents, (names) => names.length > 0, 'the event');
    assert.deepEqual(await seenEvents(), ['update-downloaded']);

    // The command ends this process, and with it the driver's session: it is not waited for,
    // and the answer may not arrive at all.
    await bridge(browser, 'begin', 'install_update').catch((error) =>
      assert.match(String(error), /invalid session id|session/i),
    );
    const app = path.join(scratch, 'app');
    const released = () => fs.existsSync(path.join(app, 'released.txt'));
    await eventually(released, Boolean, 'the new files', SLOW_MS);
    assert.equal(fs.existsSync(path.join(app, 'installed.txt')), false);
    // The new program runs in the same process and looks for updates again at its start.
    await eventually(manifestRequests, (count) => count === 2, 'a new start', SLOW_MS);
    assert.ok(alive(shellPid), 'the restarted program runs');
    assert.match(fs.readlinkSync(`/proc/${shellPid}/exe`), new RegExp(`^${app}/${programName}$`));
    assert.deepEqual(fs.readdirSync(scratch).sort(), ['app', 'package.tar', 'release']);
  });
});
