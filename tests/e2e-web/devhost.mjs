// Starts the dev host and a fresh headless Chromium (Debian's, never a downloaded browser) for
// the page's end-to-end tests. The browser gets the dev host's launch token through the entry
// page's address fragment; the token is never written to a log.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before } from 'node:test';
import readline from 'node:readline';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

const here = path.dirname(fileURLToPath(import.meta.url));
export const artifacts = process.env.HALVORSINE_ARTIFACTS ?? path.resolve(here, '../../test-artifacts');
const devhostBinary = process.env.HALVORSINE_DEVHOST;
const pageDir = process.env.HALVORSINE_E2E_PAGE;

const CHROMIUM = '/usr/bin/chromium';
const CHROMIUM_FLAGS = [
  '--headless',
  '--no-sandbox',
  '--disable-gpu',
  '--disable-quic',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
];

function firstLine(stream, child, timeoutMs) {
  return new Promise((resolve, reject) => {
    const lines = readline.createInterface({ input: stream });
    const timer = setTimeout(() => finish(new Error('the dev host printed no address in time')), timeoutMs);
    const onExit = (code) => finish(new Error(`the dev host ended with status ${code} before it listened`));
    function finish(error, line) {
      clearTimeout(timer);
      child.off('exit', onExit);
      lines.close();
      if (error) reject(error);
      else resolve(line);
    }
    lines.once('line', (line) => finish(null, line));
    child.once('exit', onExit);
  });
}

/** The built page the dev host serves unless a test gives a folder of its own. */
export const builtPageDir = pageDir;

/** Starts the dev host on a fresh data directory; answers its addresses, its launch cookie and
 * `stop`. With `testClass`, the core has the test-only class TestEcho; `pages` serves another
 * copy of the built page; with `callDiscovery`, every server's discovery document comes from that
 * address (the call tests' token service). */
export async function startDevHost({ testClass = true, pages = pageDir, callDiscovery = null } = {}) {
  if (!devhostBinary) throw new Error('HALVORSINE_DEVHOST names no dev host binary');
  if (!pages) throw new Error('HALVORSINE_E2E_PAGE names no built page');
  fs.mkdirSync(artifacts, { recursive: true });
  const dataDir = fs.mkdtempSync(path.join(os.tmpdir(), 'halvorsine-devhost-'));
  const log = fs.openSync(path.join(artifacts, 'e2e-web-devhost.log'), 'a');
  const args = [
    '--page-dir',
    pages,
    '--data-dir',
    dataDir,
    ...(testClass ? ['--test-class'] : []),
    ...(callDiscovery ? ['--call-discovery', callDiscovery] : []),
  ];
  const child = spawn(devhostBinary, args, { stdio: ['ignore', 'pipe', log] });
  const exited = new Promise((resolve) => child.once('exit', resolve));
  let started;
  try {
    started = JSON.parse(await firstLine(child.stdout, child, 20_000));
  } catch (error) {
    child.kill('SIGKILL');
    fs.closeSync(log);
    fs.rmSync(dataDir, { recursive: true, force: true });
    throw error;
  }
  const { url, token, enter } = started;
  const { host, port } = new URL(url);
  return {
    url,
    enter,
    /** The text with the launch token blotted out, for messages that may quote an address. */
    redact: (text) => String(text).replaceAll(token, '<token>'),
    host,
    port: Number(port),
    origin: new URL(url).origin,
    dataDir,
    /** The Cookie header of a client that went through the entry page. */
    cookie: `halvorsine-devhost-${port}=${token}`,
    async stop() {
      child.kill('SIGTERM');
      await exited;
      fs.closeSync(log);
      fs.rmSync(dataDir, { recursive: true, force: true });
    },
  };
}

/** Launches a fresh Chromium with its own new profile; answers { context, page, close }.
 * `scrollbars` draws scroll bars, which headless Chromium otherwise leaves out; `extraArgs` are
 * further Chromium switches (a fake microphone). */
export async function openBrowser({ scrollbars = false, extraArgs = [] } = {}) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'halvorsine-chromium-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: CHROMIUM,
    headless: true,
    args: [...CHROMIUM_FLAGS, ...extraArgs],
    ...(scrollbars ? { ignoreDefaultArgs: ['--hide-scrollbars'] } : {}),
    viewport: { width: 1280, height: 820 },
  });
  const page = context.pages()[0] ?? (await context.newPage());
  return {
    context,
    page,
    async close() {
      await context.close();
      fs.rmSync(profile, { recursive: true, force: true });
    },
  };
}

/** Opens the dev host's entry page, which trades the token for the launch cookie and goes on to
 * the application's page; then opens `pagePath` when another page is wanted. */
export async function enterDevHost(page, devhost, pagePath = '/') {
  try {
    await page.goto(devhost.enter);
    await page.waitForURL(devhost.url);
  } catch (error) {
    // Playwright's message quotes the entry address, fragment and all.
    throw new Error(`entering the dev host failed: ${devhost.redact(error.message)}`);
  }
  if (pagePath !== '/') await page.goto(new URL(pagePath, devhost.url).href);
}

/** Saves a screenshot into the test artifacts; answers its path. */
export async function screenshot(page, name) {
  fs.mkdirSync(artifacts, { recursive: true });
  const file = path.join(artifacts, `e2e-web-${name}.png`);
  await page.screenshot({ path: file });
  return file;
}

/** Runs the calling suite on a dev host of its own with one browser page: both started before
 * its tests (handed to `onStarted` as { devhost, browser, page }) and closed after them. */
export function useDevHostPage(onStarted) {
  let devhost;
  let browser;
  before(async () => {
    devhost = await startDevHost({ testClass: false });
    browser = await openBrowser();
    onStarted({ devhost, browser, page: browser.page });
  });
  after(async () => {
    await browser?.close();
    await devhost?.stop();
  });
}
