// End-to-end tests of the desktop shell: the real program (its test build, with the core's
// test-only class TestEcho) driven through WebKitWebDriver.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { describe, test } from 'node:test';

import {
  NEEDS_SECRET_SERVICE,
  artifacts,
  bridge,
  eventually,
  openBridgePage,
  shellBinary,
  useShellSession,
} from './shell_session.mjs';
import { saveScreenshot } from './shell_sign_in.mjs';

const dataDirectory = path.join(
  process.env.XDG_DATA_HOME ?? path.join(process.env.HOME, '.local/share'),
  'org.halvorsine.desktop',
);

const call = (browser, method, args, self = null, attachments = []) =>
  bridge(browser, 'call', method, args, self, attachments);
const invoke = (browser, command, args = {}) => bridge(browser, 'invoke', command, args);

describe('desktop shell', () => {
  let browser;
  useShellSession((session) => {
    browser = session.browser;
  });

  test('opens the frameless main window on the application page', async () => {
    assert.equal(await browser.getUrl(), 'halvorsine://app/index.html');
    assert.equal(await browser.getTitle(), 'Halvorsine');
    const size = await browser.getWindowSize();
    assert.deepEqual(size, { width: 1280, height: 820 });
    assert.ok(fs.statSync(dataDirectory).isDirectory(), 'the data directory exists');
  });

  test('registers itself at start as the handler of its link scheme', async () => {
    const applications = path.join(path.dirname(dataDirectory), 'applications');
    const entry = path.join(applications, 'org.halvorsine.desktop.desktop');
    const text = await eventually(
      () => (fs.existsSync(entry) ? fs.readFileSync(entry, 'utf8') : ''),
      (value) => value !== '',
      'the desktop entry',
    );
    assert.match(text, /^MimeType=x-scheme-handler\/org\.halvorsine\.desktop;$/m);
    const exec = text.split('\n').find((line) => line.startsWith('Exec='));
    assert.equal(exec, `Exec="${fs.realpathSync(shellBinary)}" %u`);
  });

  test('calls reach the core and answer with JSON and attachments both ways', async () => {
    await openBridgePage(browser);
    const echo = await call(browser, 'TestEcho.echo', [1, 'two', { three: [3] }, null]);
    assert.deepEqual(echo, { ok: true, json: [1, 'two', { three: [3] }, null], attachments: [] });

    const everyByte = Array.from({ length: 256 }, (_, i) => i);
    const bytes = await call(browser, 'TestEcho.echoBytes', [{ $bytes: 0 }], null, [everyByte]);
    assert.deepEqual(bytes, { ok: true, json: { $bytes: 0 }, attachments: [everyByte] });

    const empty = await call(browser, 'TestEcho.echoBytes', [{ $bytes: 1 }], null, [[9], []]);
    assert.deepEqual(empty, { ok: true, json: { $bytes: 0 }, attachments: [[]] });

    const inline = await call(browser, 'TestEcho.echoBytes', [[7, 8]]);
    assert.deepEqual(inline.attachments, [[7, 8]]);
  });

  test('bridge failures answer the error text of the core', async () => {
    const malformed = await bridge(browser, 'invokeRaw', 'rpc_call', [1, 2]);
    assert.deepEqual(malformed, { ok: false, failure: '{"code":"sdk","message":"malformed call"}' });

    const notBinary = await invoke(browser, 'rpc_call', { method: 'TestEcho.echo' });
    assert.deepEqual(notBinary, {
      ok: false,
      failure: '{"code":"sdk","message":"expected a binary body"}',
    });

    const unknown = await call(browser, 'Nope.nothing', []);
    assert.equal(unknown.ok, false);
    assert.deepEqual(JSON.parse(unknown.failure), {
      code: 'sdk',
      message: 'unknown method Nope.nothing',
    });
  });

  test('live objects get handles that a release forgets', async () => {
    const made = await call(browser, 'TestEcho.newObject', ['first']);
    assert.equal(made.json.$class, 'TestEcho');
    assert.deepEqual(made.json.props, { label: 'first' });
    const handle = made.json.$handle;
    assert.deepEqual((await call(browser, 'TestEcho.label', [], handle)).json, 'first');

    assert.deepEqual(await invoke(browser, 'rpc_release', { handle }), { ok: true, json: null });
    const released = await call(browser, 'TestEcho.label', [], handle);
    assert.equal(released.ok, false);
    assert.match(released.failure, /released/);
  });

  test('a watch streams its events on the page channel until cancelled', async () => {
    assert.equal((await call(browser, 'TestEcho.watch', [42])).json, null);
    assert.equal((await call(browser, 'TestEcho.emit', [{ text: 'a:b', n: 1 }])).json, 1);
    await eventually(
      () => bridge(browser, 'events'),
      (events) => events.includes('42:{"n":1,"text":"a:b"}'),
      'the event of listener 42',
    );

    assert.deepEqual(await invoke(browser, 'rpc_cancel', { listener: 42 }), { ok: true, json: null });
    await eventually(
      async () => (await call(browser, 'TestEcho.emit', ['after'])).json,
      (reached) => reached === 0,
      'streams reached after the cancel',
    );
  });

  test('a reload keeps handle numbers rising and silences the old listeners', async () => {
    const before = (await call(browser, 'TestEcho.newObject', ['old'])).json.$handle;
    await call(browser, 'TestEcho.watch', [7]);
    assert.equal((await call(browser, 'TestEcho.emit', ['before'])).json, 1);

    await browser.refresh();
    await browser.executeAsync((done) => window.bridgeTest.connected.then(() => done(true)));

    const after = (await call(browser, 'TestEcho.newObject', ['new'])).json.$handle;
    assert.ok(after > before, `handle ${after} follows ${before}`);
    const old = await call(browser, 'TestEcho.label', [], before);
    assert.equal(old.ok, false, 'the old page’s objects are forgotten');
    assert.equal((await call(browser, 'TestEcho.emit', ['after reload'])).json, 0);
    assert.deepEqual(await bridge(browser, 'events'), []);
  });

  test('commands are matched by exact name and the stand-in commands answer', async () => {
    const cased = await invoke(browser, 'RPC_CONNECT');
    assert.deepEqual(cased, { ok: false, failure: 'unknown command RPC_CONNECT' });
    assert.deepEqual(await invoke(browser, 'app_version'), { ok: true, json: '26.12.1' });
    assert.deepEqual(await invoke(browser, 'update_ready'), { ok: true, json: false });
    assert.deepEqual(await invoke(browser, 'install_update'), { ok: false, failure: 'no update' });
    assert.deepEqual(await invoke(browser, 'screen_capture_supported'), {
      ok: true,
      json: { video: true, audio: true },
    });
    // The test display's screen, with a thumbnail; no window manager lists windows here.
    const sources = await invoke(browser, 'desktop_sources', { width: 320, height: 180 });
    assert.equal(sources.ok, true);
    assert.match(sources.json[0].id, /^screen:\d+$/);
    assert.equal(sources.json[0].name, null);
    assert.match(sources.json[0].thumbnail, /^data:image\/jpeg;base64,\/9j\//);
    const missing = await invoke(browser, 'push_to_talk_permission');
    assert.equal(missing.ok, false);
    assert.match(missing.failure, /prompt/);
    assert.deepEqual(await invoke(browser, 'set_background_color', { color: '#1f2430' }), {
      ok: true,
      json: null,
    });
    const state = await invoke(browser, 'window_state');
    assert.equal(typeof state.json.maximized, 'boolean');
  });

  test('core_delete_store removes a store directory inside the data directory', async () => {
    const store = path.join(dataDirectory, 'e2e-store');
    fs.mkdirSync(path.join(store, 'nested'), { recursive: true });
    fs.writeFileSync(path.join(store, 'nested', 'file'), 'x');
    assert.deepEqual(await invoke(browser, 'core_delete_store', { location: 'e2e-store/' }), {
      ok: true,
      json: null,
    });
    assert.equal(fs.existsSync(store), false);
    assert.deepEqual(await invoke(browser, 'core_delete_store', { location: '../e2e-store' }), {
      ok: false,
      failure: 'invalid store location',
    });
  });

  test('commands from a frame of another origin or without the marker are refused', async () => {
    const store = path.join(dataDirectory, 'guarded-store');
    fs.mkdirSync(store, { recursive: true });
    const outcomes = await browser.executeAsync((done) => {
      const request = (headers) => ({
        method: 'POST',
        headers,
        body: JSON.stringify({ location: 'guarded-store' }),
      });
      const unmarked = fetch(
        '/__ipc/core_delete_store',
        request({ 'Content-Type': 'application/json' }),
      ).then((response) => response.status);
      const framed = new Promise((resolve) => {
        window.addEventListener('message', (event) => resolve(event.data), { once: true });
        const frame = document.createElement('iframe');
        frame.sandbox = 'allow-scripts';
        frame.srcdoc = `<script>
          fetch('halvorsine://app/__ipc/core_delete_store', {
            method: 'POST',
            headers: { 'Content-Type': 'application/json', 'X-Halvorsine-Ipc': '1' },
            body: JSON.stringify({ location: 'guarded-store' }),
          }).then((r) => parent.postMessage('status ' + r.status, '*'),
                  (e) => parent.postMessage('failed', '*'));
        </script>`;
        document.body.append(frame);
      });
      Promise.all([unmarked, framed]).then(done);
    });
    assert.equal(outcomes[0], 403);
    assert.ok(['status 403', 'failed'].includes(outcomes[1]), String(outcomes[1]));
    assert.ok(fs.existsSync(store), 'the store is still there');
    fs.rmSync(store, { recursive: true });
  });

  test('a browser sign-in returns through the loopback listener', async () => {
    const page = {
      signedInTitle: 'You’re signed in',
      signedInBody: 'You can close this tab and return to Halvorsine.',
      failedTitle: 'Sign-in didn’t work',
      failedBody: 'Close this tab and try again in Halvorsine.',
      background: 'rgb(31, 36, 48)',
      foreground: '#e6e6e6',
    };
    const listened = await invoke(browser, 'loopback_listen', { page });
    assert.equal(listened.ok, true);
    const port = listened.json;
    const waiting = await bridge(browser, 'begin', 'loopback_wait', { port });

    assert.equal((await fetch(`http://127.0.0.1:${port}/favicon.ico`)).status, 404);
    const answer = await fetch(`http://127.0.0.1:${port}/callback?code=abc&state=xyz`);
    assert.equal(answer.status, 200);
    assert.match(await answer.text(), /<h1>You’re signed in<\/h1>/);
    assert.deepEqual(await bridge(browser, 'finish', waiting), {
      ok: true,
      json: `http://127.0.0.1:${port}/callback?code=abc&state=xyz`,
    });
    assert.deepEqual(await invoke(browser, 'loopback_wait', { port }), {
      ok: false,
      failure: 'not listening',
    });
  });

  test('a second start hands its deep link to the running instance and ends', async () => {
    const second = spawn(shellBinary, ['org.halvorsine.desktop://app/r/!abc?via=x#top'], {
      stdio: 'ignore',
    });
    const status = await new Promise((resolve) => second.once('exit', resolve));
    assert.equal(status, 0);
    await eventually(
      async () => (await invoke(browser, 'take_deep_link')).json,
      (route) => route === '/r/!abc?via=x#top',
      'the pending deep link',
    );
    assert.deepEqual(await invoke(browser, 'take_deep_link'), { ok: true, json: null });
  });

  test('the credential store keeps a secret by key', NEEDS_SECRET_SERVICE, async () => {
    const key = '@e2e:localhost';
    assert.deepEqual(await invoke(browser, 'credential_set', { key, secret: 's3cret' }), {
      ok: true,
      json: null,
    });
    assert.deepEqual(await invoke(browser, 'credential_get', { key }), { ok: true, json: 's3cret' });
    assert.deepEqual(await invoke(browser, 'credential_delete', { key }), { ok: true, json: null });
    assert.deepEqual(await invoke(browser, 'credential_get', { key }), { ok: true, json: null });
  });

  test('the window shows the bridge page (screenshot)', async () => {
    await openBridgePage(browser);
    await call(browser, 'TestEcho.echo', ['screenshot']);
    await saveScreenshot(browser, 'e2e-shell-bridge.png');
    assert.ok(fs.statSync(path.join(artifacts, 'e2e-shell-bridge.png')).size > 0);
  });
});
