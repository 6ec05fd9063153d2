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
  },
});
