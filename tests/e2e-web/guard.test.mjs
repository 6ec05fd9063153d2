// The dev host refuses whatever does not come from its own page holding this launch's token:
// plain HTTP clients without the cookie, with a wrong Host or a foreign Origin, and a page of
// another origin in the same browser (same site, so the browser does send the cookie).
import assert from 'node:assert/strict';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { enterDevHost, openBrowser, startDevHost } from './devhost.mjs';

function request(devhost, { method = 'GET', path: target = '/', headers = {}, body } = {}) {
  return new Promise((resolve, reject) => {
    const outgoing = http.request(
      { host: '127.0.0.1', port: devhost.port, method, path: target, headers, agent: false },
      (response) => {
        response.resume();
        response.on('end', () => resolve(response.statusCode));
      },
    );
    outgoing.on('upgrade', (response, socket) => {
      socket.destroy();
      resolve(response.statusCode);
    });
    outgoing.on('error', reject);
    outgoing.end(body);
  });
}

const upgrade = {
  Connection: 'Upgrade',
  Upgrade: 'websocket',
  'Sec-WebSocket-Version': '13',
  'Sec-WebSocket-Key': 'dGhlIHNhbXBsZSBub25jZQ==',
};
const command = { 'Content-Type': 'application/json', 'X-Halvorsine-Ipc': '1' };

describe('dev host guard', { timeout: 120_000 }, () => {
  let devhost;

  before(async () => {
    devhost = await startDevHost({ testClass: true });
  });

  after(async () => {
    await devhost?.stop();
  });

  test('refuses requests without the token, with a wrong Host or a foreign Origin', async () => {
    const own = { Cookie: devhost.cookie };
    const wrongToken = { Cookie: devhost.cookie.replace(/=.*/, '=' + '0'.repeat(64)) };
    const ownOrigin = { Origin: devhost.origin };
    const get = (target, headers = {}) => ({ path: target, headers });
    const post = (target, headers, body = '{}') => ({ method: 'POST', path: target, headers, body });
    const appVersion = '/__ipc/app_version';
    const socket = '/__devhost/socket';
    const cases = [
      ['the page with the cookie', get('/', own), 200],
      ['a command with the cookie', post(appVersion, { ...own, ...command, ...ownOrigin }), 200],
      ['the socket with the cookie', get(socket, { ...own, ...upgrade, ...ownOrigin }), 101],
      ['the page without the cookie', get('/'), 403],
      ['the page with a wrong token', get('/', wrongToken), 403],
      ['a command without the cookie', post(appVersion, command), 403],
      ['the socket without the cookie', get(socket, upgrade), 403],
      ['another name for the host', get('/', { ...own, Host: `evil.example:${devhost.port}` }), 403],
      ['another port in Host', get('/', { ...own, Host: `127.0.0.1:${devhost.port + 1}` }), 403],
      ['a command from another origin', post(appVersion, { ...own, ...command, Origin: 'http://evil.example' }), 403],
      ['the socket from another origin', get(socket, { ...own, ...upgrade, Origin: 'http://127.0.0.1:1' }), 403],
      ['the token exchange with a wrong token', post('/__devhost/session', {}, 'x'), 403],
      ['the entry page from another origin', get('/__devhost/enter', { Origin: 'http://evil.example' }), 403],
      ['a command without the marker header', post(appVersion, { ...own, 'Content-Type': 'text/plain' }), 403],
      ['a file outside the page', get('/../../etc/passwd', own), 404],
    ];
    for (const [name, outgoing, status] of cases) {
      assert.equal(await request(devhost, outgoing), status, name);
    }
  });

  test('a page of another origin in the same browser cannot send commands or open the socket', async () => {
    const store = path.join(devhost.dataDir, 'guarded-store');
    fs.mkdirSync(store);
    const foreign = http.createServer((_, response) => {
      response.setHeader('Content-Type', 'text/html');
      response.end('<!doctype html><title>elsewhere</title>');
    });
    await new Promise((resolve) => foreign.listen(0, '127.0.0.1', resolve));
    const browser = await openBrowser();
    try {
      const page = browser.page;
      await enterDevHost(page, devhost);
      await page.goto(`http://127.0.0.1:${foreign.address().port}/`);
      const outcomes = await page.evaluate(async (devhostUrl) => {
        const body = JSON.stringify({ location: 'guarded-store' });
        const marked = fetch(`${devhostUrl}__ipc/core_delete_store`, {
          method: 'POST',
          credentials: 'include',
          headers: { 'Content-Type': 'application/json', 'X-Halvorsine-Ipc': '1' },
          body,
        }).then((r) => `status ${r.status}`, () => 'failed');
        const simple = fetch(`${devhostUrl}__ipc/core_delete_store`, {
          method: 'POST',
          mode: 'no-cors',
          credentials: 'include',
          headers: { 'Content-Type': 'text/plain' },
          body,
        }).then(() => 'sent', () => 'failed');
        const socket = new Promise((resolve) => {
          const ws = new WebSocket(devhostUrl.replace('http:', 'ws:') + '__devhost/socket');
          ws.onopen = () => resolve('open');
          ws.onerror = () => resolve('refused');
        });
        return Promise.all([marked, simple, socket]);
      }, devhost.url);
      assert.equal(outcomes[0], 'failed', 'the marked command fails its preflight');
      assert.equal(outcomes[2], 'refused');
      assert.ok(fs.existsSync(store), 'the store is still there');
    } finally {
      await browser.close();
      foreign.close();
    }
  });
});
