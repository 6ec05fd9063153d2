// The bridge test page: connects to the core on load and offers the end-to-end test a few
// operations through window.bridgeTest, each answering plain JSON values.
import { shell } from '../src/shell';
import { decodeReplyFrame, encodeCallFrame } from './call_frame';

interface Outcome {
  ok: boolean;
  json?: unknown;
  attachments?: number[][];
  // Not named "error": WebDriver reads a result with that key as a failed command.
  failure?: string;
}

const events: string[] = [];
const log = document.getElementById('log')!;

function note(line: string) {
  log.textContent += line + '\n';
}

async function call(
  method: string,
  args: unknown[],
  self: number | null = null,
  attachments: number[][] = [],
): Promise<Outcome> {
  try {
    const frame = encodeCallFrame(method, self, args, attachments.map((a) => Uint8Array.from(a)));
    const reply = decodeReplyFrame(await shell.invokeRaw('rpc_call', frame));
    note(`${method} -> ${JSON.stringify(reply.json)}`);
    return { ok: true, json: reply.json, attachments: reply.attachments.map((a) => [...a]) };
  } catch (error) {
    note(`${method} failed: ${String(error)}`);
    return { ok: false, failure: String(error) };
  }
}

async function invoke(command: string, args: Record<string, unknown> = {}): Promise<Outcome> {
  try {
    return { ok: true, json: await shell.invoke(command, args) };
  } catch (error) {
    return { ok: false, failure: String(error) };
  }
}

async function invokeRaw(command: string, body: number[]): Promise<Outcome> {
  try {
    return { ok: true, attachments: [[...(await shell.invokeRaw(command, Uint8Array.from(body)))]] };
  } catch (error) {
    return { ok: false, failure: String(error) };
  }
}

const begun: Promise<Outcome>[] = [];

/** Starts a command without waiting for it; `finish` with the answered index waits. */
function begin(command: string, args: Record<string, unknown> = {}): number {
  begun.push(invoke(command, args));
  return begun.length - 1;
}

function finish(index: number): Promise<Outcome> {
  return begun[index];
}

/** Times `batches` batches of `perBatch` calls of TestEcho.echo made one after another;
 * answers each batch's time per call in milliseconds. The web view's clock ticks in whole
 * milliseconds, so single calls are timed in batches. */
async function timeEchoes(batches: number, perBatch: number): Promise<number[]> {
  const frame = encodeCallFrame('TestEcho.echo', null, [1]);
  const times: number[] = [];
  for (let batch = 0; batch < batches; batch++) {
    const start = performance.now();
    for (let i = 0; i < perBatch; i++) await shell.invokeRaw('rpc_call', frame);
    times.push((performance.now() - start) / perBatch);
  }
  return times;
}

/** What a screen capture delivered to the page so far. */
const capture = {
  frames: 0,
  allJpeg: true,
  audioChunks: 0,
  audioBytes: 0,
  newest: null as Uint8Array | null,
  // Set by `awaitColour`: the colour looked for and the arrival time of the first frame with it.
  wanted: null as null | { x: number; y: number; rgb: number[]; seenAt?: number; decoding?: boolean },
};

async function colourAt(jpeg: Uint8Array, x: number, y: number): Promise<number[]> {
  const bitmap = await createImageBitmap(new Blob([jpeg as Uint8Array<ArrayBuffer>], { type: 'image/jpeg' }));
  const canvas = new OffscreenCanvas(1, 1);
  const context = canvas.getContext('2d')!;
  context.drawImage(bitmap, -x, -y);
  return [...context.getImageData(0, 0, 1, 1).data.slice(0, 3)];
}

function lookForColour(jpeg: Uint8Array, arrivedAt: number) {
  const wanted = capture.wanted;
  if (!wanted || wanted.seenAt !== undefined || wanted.decoding) return;
  wanted.decoding = true;
  void colourAt(jpeg, wanted.x, wanted.y).then((rgb) => {
    wanted.decoding = false;
    if (rgb.every((value, i) => Math.abs(value - wanted.rgb[i]) < 24)) wanted.seenAt ??= arrivedAt;
  });
}

/** Starts a capture whose frames and sound the page counts. */
function startCapture(id: string, audio: boolean): Promise<Outcome> {
  Object.assign(capture, { frames: 0, allJpeg: true, audioChunks: 0, audioBytes: 0, newest: null });
  const frames = shell.channel<Uint8Array>((jpeg) => {
    const arrivedAt = performance.now();
    capture.frames += 1;
    capture.allJpeg &&= jpeg instanceof Uint8Array && jpeg[0] === 0xff && jpeg[1] === 0xd8;
    capture.newest = jpeg;
    lookForColour(jpeg, arrivedAt);
  });
  const audioOut = shell.channel<Uint8Array>((chunk) => {
    capture.audioChunks += 1;
    capture.audioBytes += chunk.byteLength;
  });
  return invoke('start_screen_capture', { id, audio, frames, audioOut });
}

function captureStats() {
  const { frames, allJpeg, audioChunks, audioBytes, newest } = capture;
  return { frames, allJpeg, audioChunks, audioBytes, newestBytes: newest?.byteLength ?? 0 };
}

/** Paints the page in `rgb` and answers how many milliseconds later the first captured frame
 * showing it at the page's middle arrived (null while none has). */
function paintAndWatch(rgb: number[]): void {
  const x = Math.round(window.screenX + window.innerWidth / 2);
  const y = Math.round(window.screenY + window.innerHeight / 2);
  document.body.style.background = `rgb(${rgb.join(',')})`;
  capture.wanted = { x, y, rgb };
  paintedAt = performance.now();
}
let paintedAt = 0;

function colourSeenAfter(): number | null {
  const seenAt = capture.wanted?.seenAt;
  return seenAt === undefined ? null : seenAt - paintedAt;
}

const connected = shell
  .invoke('rpc_connect', { events: shell.channel<string>((message) => events.push(message)) })
  .then(() => note('connected'));

Object.assign(window, {
  bridgeTest: {
    connected,
    call,
    invoke,
    invokeRaw,
    begin,
    finish,
    events: () => [...events],
    timeEchoes,
    startCapture,
    captureStats,
    paintAndWatch,
    colourSeenAfter,
  },
});
