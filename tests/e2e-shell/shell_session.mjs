// Starts WebKitWebDriver and a WebDriver session on the real shell (its test build), and offers
// the page's bridge test operations. Needs a display and a D-Bus session (see ./run).
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import path from 'node:path';
import { after, before } from 'node:test';
import { fileURLToPath } from 'node:url';
import { remote } from 'webdriverio';

export const shellBinary = process.env.HALVORSINE_E2E_SHELL;
export const artifacts =
  process.env.HALVORSINE_ARTIFACTS ??
  path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../test-artifacts');
export const bridgePage = 'halvorsine://app/e2e/bridge.html';

/** A free TCP port on loopback. */
export async function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

/** Waits until something listens on the loopback port, at most timeoutMs. */
export async function waitForPort(port, timeoutMs) {
  const deadline = Date.now() + timeoutMs;
  while (Date.now() < deadline) {
    const open = await new Promise((resolve) => {
      const socket = net.connect(port, '127.0.0.1', () => {
        socket.end();
        resolve(true);
      });
      socket.once('error', () => resolve(false));
    });
    if (open) return;
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  throw new Error(`WebKitWebDriver did not listen on port ${port}`);
}

/** The shell processes that the driver started (its direct children). */
export function shellPids(driver) {
  try {
    return fs
      .readFileSync(`/proc/${driver.pid}/task/${driver.pid}/children`, 'utf8')
      .trim()
      .split(/\s+/)
      .filter(Boolean)
      .map(Number);
  } catch {
    return [];
  }
}

/** Starts the driver and a session on the shell; answers { browser, driver, stop }. `binary`
 * names another copy of the shell, `env` adds to the environment it starts in. */
export async function startShellSession({ binary = shellBinary, env = {} } = {}) {
  if (!binary) throw new Error('HALVORSINE_E2E_SHELL names no shell binary');
  fs.mkdirSync(artifacts, { recursive: true });
  const port = await freePort();
  const log = fs.openSync(path.join(artifacts, 'e2e-shell-driver.log'), 'a');
  const driver = spawn('WebKitWebDriver', [`--port=${port}`], {
    stdio: ['ignore', log, log],
    env: { ...process.env, ...env },
  });
  let browser;
  try {
    await waitForPort(port, 10_000);
    browser = await remote({
      hostname: '127.0.0.1',
      port,
      logLevel: 'error',
      capabilities: {
        'wdio:enforceWebDriverClassic': true,
        'webkitgtk:browserOptions': { binary, args: ['--automation'] },
      },
    });
  } catch (failure) {
    // A driver left running keeps the test file's process alive, and a shell it started keeps
    // the next journey's shell from starting (the program runs once per profile).
    await endLeftovers(driver, shellPids(driver));
    fs.closeSync(log);
    throw failure;
  }
  // Taken now: once the driver is gone, the shell it started is no longer its child.
  const shells = shellPids(driver);
  const stop = async () => {
    try {
      await browser.deleteSession();
    } finally {
      await endLeftovers(driver, shells);
      fs.closeSync(log);
    }
  };
  return { browser, driver, stop };
}

const running = (pid) => {
  try {
    process.kill(pid, 0);
    return true;
  } catch {
    return false;
  }
};

/** Stops the driver, and ends the shells it started that are still running a while after: a
 * session that ended normally lets its shell quit on its own first. */
async function endLeftovers(driver, shells) {
  driver.kill();
  const deadline = Date.now() + 10_000;
  while (shells.some(running) && Date.now() < deadline) await new Promise((resolve) => setTimeout(resolve, 100));
  for (const pid of shells.filter(running)) process.kill(pid, 'SIGKILL');
}

/** Runs one of the bridge test page's operations (window.bridgeTest) and answers its result. */
export function bridge(browser, operation, ...args) {
  return browser.executeAsync(
    (operation, args, done) => {
      Promise.resolve(window.bridgeTest[operation](...args)).then(done, (error) =>
        done({ ok: false, failure: String(error) }),
      );
    },
    operation,
    args,
  );
}

/** Opens the bridge test page and waits until it has connected to the core. */
export async function openBridgePage(browser) {
  await browser.url(bridgePage);
  await browser.executeAsync((done) => {
    window.bridgeTest.connected.then(() => done(true));
  });
}

/** The suite options of tests that sign in: they need the Secret Service for the credentials. */
export const NEEDS_SECRET_SERVICE = { skip: !process.env.HALVORSINE_SECRET_SERVICE && 'no Secret Service on this session bus' };

/** Runs the calling suite on one shell session: started before its tests (handed to
 * `onStarted`) and stopped after them. */
export function useShellSession(onStarted) {
  let session;
  before(async () => {
    session = await startShellSession();
    onStarted(session);
  });
  after(async () => {
    await session?.stop();
  });
}

// Reads until `accept` holds for the value read, polling; fails naming `what` when it never does.
export async function eventually(read, accept, what, timeoutMs = 15000) {
  const deadline = Date.now() + timeoutMs;
  let value = await read();
  while (!accept(value) && Date.now() < deadline) {
    await new Promise((resolve) => setTimeout(resolve, 50));
    value = await read();
  }
  assert.ok(accept(value), `${what}: got ${JSON.stringify(value)}`);
  return value;
}
