// The media server and the token service of the call journeys, both on loopback: a LiveKit
// server built from source (tests/livekit/livekitctl) and the token service in front of it.
import { execFile, spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import readline from 'node:readline';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';

import { homeserver } from './homeserver.mjs';

const run = promisify(execFile);
const here = path.dirname(fileURLToPath(import.meta.url));
const livekitDir = path.resolve(here, '../livekit');
const START_WAIT_MS = 180_000;

/** Chromium's switches for a call: fake camera and microphone, granted without asking, peers on
 * loopback, and sound that plays without a click. */
export const MEDIA_FLAGS = [
  '--use-fake-device-for-media-stream',
  '--use-fake-ui-for-media-stream',
  '--allow-loopback-in-peer-connection',
  '--disable-features=WebRtcHideLocalIpsWithMdns',
  '--autoplay-policy=no-user-gesture-required',
];
/** The state event type of a device's call membership. */
export const MEMBER_TYPE = 'org.matrix.msc3401.call.member';

function listeningPort(child) {
  return new Promise((resolve, reject) => {
    const lines = readline.createInterface({ input: child.stdout });
    const timer = setTimeout(() => reject(new Error('the token service did not listen in time')), 20_000);
    child.once('exit', (code) => reject(new Error(`the token service ended with status ${code}`)));
    lines.on('line', (line) => {
      const match = /^listening (\d+)$/.exec(line);
      if (!match) return;
      clearTimeout(timer);
      resolve(Number(match[1]));
    });
  });
}

/** Starts both; answers { tokenService (its address), livekit (the server's state), stop }. */
export async function startCallServers() {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'halvorsine-calls-'));
  const state = path.join(folder, 'livekit.json');
  await run(path.join(livekitDir, 'livekitctl'), ['start', '--state', state], { timeout: START_WAIT_MS });
  let service;
  const stop = async () => {
    if (service && service.exitCode === null) {
      const gone = new Promise((resolve) => service.once('exit', resolve));
      service.kill('SIGTERM');
      // A client's kept-alive connection can hold the server open; it is test support only.
      const timer = setTimeout(() => service.kill('SIGKILL'), 3_000);
      await gone;
      clearTimeout(timer);
    }
    await run(path.join(livekitDir, 'livekitctl'), ['stop', '--state', state]).catch(() => {});
    fs.rmSync(folder, { recursive: true, force: true });
  };
  try {
    service = spawn(
      process.execPath,
      [path.join(livekitDir, 'token-service/token-service.mjs'), '--homeserver', homeserver().base_url, '--livekit-state', state],
      { stdio: ['ignore', 'pipe', 'inherit'] },
    );
    const port = await listeningPort(service);
    const livekit = JSON.parse(fs.readFileSync(state, 'utf8'));
    return { tokenService: `http://127.0.0.1:${port}`, livekit, stop };
  } catch (failure) {
    await stop();
    throw failure;
  }
}
