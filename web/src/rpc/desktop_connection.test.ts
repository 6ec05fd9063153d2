import { describe, expect, it, vi } from 'vitest';

import { ShellRegistry } from '../shell/registry';
import type { CommandArgs, ShellTransport } from '../shell';
import { CoreRpc } from './core_rpc';
import { desktopConnection } from './desktop_connection';

/** A shell that answers `rpc_call` with a reply frame holding the JSON "ok" and records the
 * other commands. */
function fakeShell() {
  const registry = new ShellRegistry();
  const invoked: [string, CommandArgs][] = [];
  const frames: Uint8Array[] = [];
  const shell: ShellTransport = {
    invoke: vi.fn(async (command: string, args: CommandArgs = {}) => {
      invoked.push([command, JSON.parse(JSON.stringify(args))]);
      return null as never;
    }),
    invokeRaw: vi.fn(async (_command: string, body: Uint8Array) => {
      frames.push(body);
      return Uint8Array.from([4, 0, 0, 0, ...new TextEncoder().encode('"ok"'), 0, 0, 0, 0]);
    }),
    channel: (onmessage) => registry.channel(onmessage),
    listen: (event, handler) => registry.listen(event, handler),
  };
  return { shell, registry, invoked, frames };
}

describe('the desktop connection', () => {
  it('connects once with its event channel, calls by frame, releases and cancels by command', async () => {
    const { shell, registry, invoked, frames } = fakeShell();
    const rpc = new CoreRpc();
    rpc.installTransport(desktopConnection(shell));
    const seen: unknown[] = [];
    const sub = rpc.watch('HalvorClient.watchSyncState', null, [(v: unknown) => seen.push(v)]);
    await expect(rpc.call('HalvorClient.discover', null, ['example.org'])).resolves.toBe('ok');

    expect(invoked[0]).toEqual(['rpc_connect', { events: { $channel: 1 } }]);
    expect(invoked.filter(([command]) => command === 'rpc_connect')).toHaveLength(1);
    expect(frames).toHaveLength(2);
    registry.deliver(1, '1:"running"');
    expect(seen).toEqual(['running']);

    sub.cancel();
    rpc.releaseHandle(5);
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(invoked.slice(1)).toEqual([
      ['rpc_cancel', { listener: 1 }],
      ['rpc_release', { handle: 5 }],
    ]);
  });
});
