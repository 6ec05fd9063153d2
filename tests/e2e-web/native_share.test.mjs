// A window shared in a call through the dev host's native capture: the dev host captures from a
// display of this test's own (Xvfb with a window manager and a window of one known colour), A
// picks the window in the page's source picker and shares it in a call with B on a real media
// server, and B receives the share as a video track whose pictures are the window's colour.
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { fileURLToPath } from 'node:url';

import { startTwoCallers } from './call_pages.mjs';
import { screenshot } from './devhost.mjs';
import { until } from './until.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const TITLE = 'Halvorsine shared window';
const COLOUR = [40, 150, 210];
const segment = encodeURIComponent;

const programs = [];
let pair;
let devhosts, a, roomId, pageA, pageB;

/** Starts a program on the test display; it is ended after the tests. */
function startProgram(command, args, options = {}) {
  const child = spawn(command, args, { stdio: ['ignore', 'ignore', 'inherit'], ...options });
  programs.push(child);
  return child;
}

/** An X server on a free display; answers its name (":N") once it accepts clients. */
function startDisplay() {
  const server = startProgram('Xvfb', ['-displayfd', '3', '-screen', '0', '1280x800x24', '-nolisten', 'tcp'], {
    stdio: ['ignore', 'ignore', 'inherit', 'pipe'],
  });
  return new Promise((resolve, reject) => {
    let text = '';
    server.stdio[3].on('data', (chunk) => {
      text += chunk;
      if (text.includes('\n')) resolve(`:${text.trim()}`);
    });
    server.once('exit', (code) => reject(new Error(`Xvfb ended with status ${code}`)));
  });
}

/** Runs in the page: the mean colour of the middle of the shared screen's video and the number
 * of video tracks it plays; null before a picture is drawn. */
function sharedPicture(userId) {
  const video = document.querySelector(`[data-testid="call-tile"][data-screen="yes"][data-user="${userId}"] video`);
  if (!video || video.videoWidth === 0) return null;
  const canvas = document.createElement('canvas');
  canvas.width = 16;
  canvas.height = 16;
  const context = canvas.getContext('2d');
  const [w, h] = [video.videoWidth, video.videoHeight];
  context.drawImage(video, w / 4, h / 4, w / 2, h / 2, 0, 0, 16, 16);
  const pixels = context.getImageData(0, 0, 16, 16).data;
  const rgb = [0, 0, 0];
  for (let i = 0; i < pixels.length; i += 4) for (let c = 0; c < 3; c++) rgb[c] += pixels[i + c];
  return {
    rgb: rgb.map((sum) => Math.round(sum / (pixels.length / 4))),
    videoTracks: video.srcObject?.getVideoTracks().length ?? 0,
  };
}

const near = (rgb, wanted) => rgb.every((value, i) => Math.abs(value - wanted[i]) < 24);

before(async () => {
  const display = await startDisplay();
  // The dev hosts started below capture from this display.
  process.env.DISPLAY = display;
  startProgram('openbox', []);
  startProgram('python3', [path.join(here, '../e2e-shell/colour_window.py'), TITLE, '320', '200', '600', '400', '#2896d2']);
  await until(() => execFileSync('xdotool', ['search', '--onlyvisible', '--name', TITLE], { stdio: 'pipe' }), 30_000);

  // A reads the page in German, B in English.
  pair = await startTwoCallers();
  ({ devhosts, a, roomId, pageA, pageB } = pair);
});

after(async () => {
  await pair?.stop();
  for (const program of programs.reverse()) program.kill();
});

/** Opens the picker's window tab until the test window is listed (the window manager may list
 * it a moment after it appears); answers its entry. */
async function windowEntry(page, windowsTab) {
  const entry = page.getByRole('option', { name: TITLE });
  await until(async () => {
    await page.getByRole('tab', { name: windowsTab }).click();
    await entry.waitFor({ timeout: 2_000 });
  }, 60_000);
  await until(async () =>
    assert.ok((await entry.locator('img').evaluate((image) => image.naturalWidth)) > 0, 'no thumbnail drawn'),
  );
  return entry;
}

test('the picker lists the window with its thumbnail, and cancelling it shares nothing', async () => {
  await pageB.goto(new URL(`/dm/${segment(roomId)}`, devhosts[1].url).href);
  // The picker is mounted with the signed-in frame.
  await pageB.getByTestId('call-button').waitFor();
  await pageB.evaluate(() => {
    window.pickedShare = window.desktopAPI.startScreenShare();
  });
  const dialog = pageB.getByRole('dialog', { name: 'Share your screen' });
  await dialog.waitFor();
  await dialog.getByRole('option', { name: 'Screen 1' }).waitFor();
  await windowEntry(pageB, 'Windows');
  assert.equal(await dialog.getByRole('button', { name: 'Share', exact: true }).isEnabled(), false);
  await screenshot(pageB, 'native-share-picker-en');
  await dialog.getByRole('button', { name: 'Cancel' }).click();
  assert.equal(await pageB.evaluate(() => window.pickedShare), null);
});

test("A shares the window in a call and B receives it as video of the window's colour", async () => {
  await pageA.goto(new URL(`/dm/${segment(roomId)}`, devhosts[0].url).href);
  const callButton = pageA.getByTestId('call-button');
  await until(async () => assert.equal(await callButton.isEnabled(), true));
  await callButton.click();
  const overlay = pageB.getByTestId('incoming-call');
  await overlay.waitFor({ timeout: 45_000 });
  await overlay.getByRole('button', { name: 'Accept' }).click();
  await pageB.getByTestId('call-control-bar').waitFor();

  await pageA.getByTestId('call-screenshare').click();
  const dialog = pageA.getByRole('dialog', { name: 'Bildschirm teilen' });
  await dialog.waitFor();
  const entry = await windowEntry(pageA, 'Fenster');
  await entry.click();
  await screenshot(pageA, 'native-share-picker-de');
  const shared = Date.now();
  await dialog.getByRole('button', { name: 'Teilen', exact: true }).click();
  await dialog.waitFor({ state: 'detached' });
  // A's share is in the call: its own stage shows it.
  await until(async () => assert.equal(await pageA.getByTestId('call-screenshare').getAttribute('aria-pressed'), 'true'));

  // B sees A's share offered and watches it.
  const shareTile = pageB.locator(`[data-testid="call-tile"][data-screen="yes"][data-user="${a.userId}"]`);
  await shareTile.waitFor({ timeout: 60_000 });
  console.log(`share chosen to the share offered on B's stage: ${Date.now() - shared} ms (polled)`);
  await shareTile.getByRole('button', { name: 'Watch stream' }).click();
  const picture = await until(async () => {
    const shown = await pageB.evaluate(sharedPicture, a.userId);
    assert.ok(shown && near(shown.rgb, COLOUR), `the shared video shows ${JSON.stringify(shown)}`);
    return shown;
  }, 60_000);
  assert.equal(picture.videoTracks, 1);
  await screenshot(pageB, 'native-share-call-en');
  await screenshot(pageA, 'native-share-call-de');

  // Stopping the share takes it out of the call on B's side too.
  await pageA.getByTestId('call-screenshare').click();
  await shareTile.waitFor({ state: 'detached', timeout: 30_000 });
  for (const page of [pageB, pageA]) await page.getByTestId('call-hangup').click();
});
