// The RPC client probe: the page's own RPC client (coreRpc over the shell's transport, here the
// dev host's) with a few operations for the end-to-end tests on window.probe. Each answers plain
// values that survive the trip to the test: bytes as arrays of numbers, failures as
// { ok: false, failure }.
import { coreRpc, desktopConnection } from '../../../web/src/rpc';
import { shell } from '../../../web/src/shell';

const log = document.getElementById('log');
const note = (line) => {
  log.textContent += line + '\n';
};

// The attachments of the last reply, which results without a declared bytes type leave as
// {$bytes: i} references.
let lastAttachments = [];
const connect = desktopConnection(shell);
coreRpc.installTransport(async (onEvent) => {
  const connection = await connect(onEvent);
  return {
    ...connection,
    call: async (method, self, payload) => {
      const reply = await connection.call(method, self, payload);
      lastAttachments = reply.attachments.map((attachment) => [...attachment]);
      return reply;
    },
  };
});

async function outcome(method, args) {
  try {
    const value = await coreRpc.call(method, null, args);
    note(`${method} -> ${JSON.stringify(value)}`);
    return { ok: true, value, attachments: lastAttachments };
  } catch (error) {
    note(`${method} failed: ${error.message}`);
    return { ok: false, failure: { code: error.code, message: error.message } };
  }
}

const events = [];
let subscription = null;

window.probe = {
  connected: coreRpc.connect().then(() => note('connected')),
  call: (method, args) => outcome(method, args),
  callWithBytes: (method, bytes) => outcome(method, [Uint8Array.from(bytes)]),
  startWatch() {
    subscription = coreRpc.watch('TestEcho.watch', null, [(event) => events.push(event)]);
    return subscription.listener;
  },
  stopWatch() {
    subscription?.cancel();
  },
  events: () => [...events],
};
