// The page's figures, measured the same way in any engine: `engine.run(fn, arg)` runs one of
// the in-page functions and answers what it passes to done; `engine.type(text)` puts text into
// the focused composer as an input method would; `engine.enter()` presses Enter.
import fs from 'node:fs';

import * as inPage from './in_page.mjs';

export const ROOM_SWITCHES = 20;
export const SENDS = 30;
const SCROLL_PATIENCE_MS = 20 * 60_000;

export function loadAverage() {
  return fs.readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ');
}

function percentile(sorted, p) {
  return sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))];
}

const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

/** Polls `check` until it answers something truthy; answers that. */
async function poll(check, timeoutMs, what) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await pause(50);
  }
}

function report(engineName, figure, text) {
  console.log(`${engineName}: ${figure}: ${text} (load ${loadAverage()})`);
}

/** Opens a room by its row and waits until its newest rows are there. */
async function openRoom(engine, roomId) {
  await engine.run(inPage.roomClickToRows, roomId);
}

export async function roomSwitchFigure(engine, seed) {
  const rooms = [seed.rooms.talk, seed.rooms.quay];
  // Both rooms once, so that every timed switch goes to a room the page and core have cached.
  for (const roomId of rooms) await openRoom(engine, roomId);
  const times = [];
  for (let i = 0; i < ROOM_SWITCHES; i++) times.push(await engine.run(inPage.roomClickToRows, rooms[i % 2]));
  times.sort((x, y) => x - y);
  report(engine.name, 'room click to first rows painted', `median ${percentile(times, 50).toFixed(1)} ms over ${times.length} switches (min ${times[0].toFixed(1)}, max ${times[times.length - 1].toFixed(1)})`);
}

export async function echoFigure(engine, seed) {
  await openRoom(engine, seed.rooms.talk);
  const times = [];
  for (let i = 0; i < SENDS; i++) {
    const text = `echo figure ${i} ${Date.now()}`;
    await engine.focusComposer();
    await engine.type(text);
    await poll(() => engine.composerText().then((typed) => typed.includes(text)), 10_000, 'the typed text');
    await engine.run(inPage.armEchoWatch, text);
    await engine.enter();
    times.push(await engine.run(inPage.echoFigure, null));
    await poll(() => engine.composerText().then((typed) => typed === ''), 10_000, 'the composer to empty');
  }
  times.sort((x, y) => x - y);
  report(engine.name, 'Enter to local echo painted', `p50 ${percentile(times, 50).toFixed(1)} ms, p95 ${percentile(times, 95).toFixed(1)} ms over ${times.length} sends`);
}

export async function scrollFigure(engine, seed) {
  await openRoom(engine, seed.rooms.logbook);
  await engine.run(inPage.startFrameRecording, null);
  const started = Date.now();
  let most = 0;
  await poll(
    async () => {
      const state = await engine.run(inPage.scrollToTop, null);
      most = Math.max(most, state.rows);
      return state.start;
    },
    SCROLL_PATIENCE_MS,
    'the start of the long room',
  );
  const frames = await engine.run(inPage.stopFrameRecording, null);
  const longTask = frames.longestTask === null ? 'long tasks not reported by this engine' : `longest task ${frames.longestTask.toFixed(0)} ms`;
  report(
    engine.name,
    `scrolling ${seed.longRoomEvents} events to the start`,
    `${((Date.now() - started) / 1000).toFixed(0)} s, frame time p95 ${frames.p95.toFixed(1)} ms, longest frame ${frames.longestFrame.toFixed(0)} ms, ${longTask}, ${frames.frames} frames, at most ${most} rows in the page`,
  );
}

export async function allFigures(engine, seed) {
  await roomSwitchFigure(engine, seed);
  await echoFigure(engine, seed);
  await scrollFigure(engine, seed);
}
