import { afterEach, describe, expect, expectTypeOf, it, vi } from 'vitest';

import { CoreRpc } from './core_rpc';
import { FakeCore, type FakeHandler } from './fake_core';
import { ListenerRef } from './listener_table';
import { defineProxies } from './proxies';
import { Remote } from './remote';
import { RpcError } from './rpc_error';
import { RoomListSubscription } from './subscription';

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

function form(className: string, handle: number, props: Record<string, unknown> = {}) {
  return { $handle: handle, $class: className, props };
}

function setup(handler?: FakeHandler) {
  const core = new FakeCore(handler);
  const rpc = new CoreRpc();
  rpc.installTransport(core.factory);
  return { core, rpc, ...defineProxies(rpc) };
}

afterEach(() => vi.restoreAllMocks());

describe('results', () => {
  const room = { roomId: '!r:x', $handle: 3, $class: 'HalvorClient' };
  it.each([
    {
      name: 'a live object becomes a proxy of its class',
      method: 'HalvorClient.loginPassword',
      answer: { json: form('HalvorClient', 4, { userId: '@a:x' }) },
      check: (value: unknown) => {
        expect(value).toBeInstanceOf(Remote);
        expect((value as Remote).handle).toBe(4);
        expect((value as Remote).props).toEqual({ userId: '@a:x' });
      },
    },
    {
      name: 'bytes become their attachment',
      method: 'HalvorClient.media',
      answer: { json: { $bytes: 0 }, attachments: [new Uint8Array([1, 2])] },
      check: (value: unknown) => expect([...(value as Uint8Array)]).toEqual([1, 2]),
    },
    {
      name: '$bytes with a further key stays an object',
      method: 'HalvorClient.media',
      answer: { json: { $bytes: 0, mime: 'x' }, attachments: [new Uint8Array([1])] },
      check: (value: unknown) => expect(value).toEqual({ $bytes: 0, mime: 'x' }),
    },
    {
      name: '$handle without $class stays an object',
      method: 'HalvorClient.timeline',
      answer: { json: { $handle: 5 } },
      check: (value: unknown) => expect(value).toEqual({ $handle: 5 }),
    },
    {
      name: 'state written by other users is never read for markers',
      method: 'HalvorClient.stateEvent',
      answer: { json: room },
      check: (value: unknown) => expect(value).toEqual(room),
    },
  ])('$name', async ({ method, answer, check }) => {
    const { rpc } = setup(() => answer);
    check(await rpc.call(method, null, []));
  });

  it('fails on a class the page has not defined and gives the handle back', async () => {
    const { rpc, core } = setup(() => ({ json: form('Stranger', 9) }));
    await expect(rpc.call('HalvorClient.timeline', null, [])).rejects.toThrow('unknown core class Stranger');
    await settle();
    expect(core.released).toEqual([9]);
  });
});

describe('failures', () => {
  it.each([
    {
      name: 'the core error JSON',
      thrown: '{"code":"matrix","message":"Forbidden","errcode":"M_FORBIDDEN"}',
      expected: { message: 'Forbidden', code: 'matrix', errcode: 'M_FORBIDDEN' },
    },
    { name: 'a text that is not JSON', thrown: 'socket closed', expected: { message: 'socket closed' } },
    { name: 'JSON without a message', thrown: '{"code":"sdk"}', expected: { message: 'unknown error', code: 'sdk' } },
  ])('turn $name into an error object', async ({ thrown, expected }) => {
    const { rpc } = setup(() => {
      throw thrown;
    });
    const error = await rpc.call('HalvorClient.discover', null, ['x']).catch((e) => e);
    expect(error).toBeInstanceOf(RpcError);
    expect(error).toMatchObject(expected);
  });

  it('pass an error object on as it stands', async () => {
    const original = new TypeError('Load failed');
    const { rpc } = setup(() => {
      throw original;
    });
    await expect(rpc.call('HalvorClient.discover', null, ['x'])).rejects.toBe(original);
  });

  it('fail every call with "no core transport" when none is installed', async () => {
    const rpc = new CoreRpc();
    await expect(rpc.call('HalvorClient.discover', null, ['x'])).rejects.toThrow('no core transport');
  });

  it('keep a failed connection failed, opening it once', async () => {
    const rpc = new CoreRpc();
    const factory = vi.fn(async () => {
      throw 'no shell';
    });
    rpc.installTransport(factory);
    await expect(rpc.call('HalvorClient.discover', null, ['x'])).rejects.toBe('no shell');
    await expect(rpc.call('HalvorClient.discover', null, ['x'])).rejects.toBe('no shell');
    expect(factory).toHaveBeenCalledTimes(1);
  });
});

describe('connection', () => {
  it('is opened once for any number of concurrent calls', async () => {
    const { rpc, core } = setup();
    await Promise.all([rpc.call('A.a', null, []), rpc.call('A.b', null, []), rpc.connect()]);
    expect(core.connects).toBe(1);
  });
});

describe('events', () => {
  function withListener() {
    const env = setup();
    const seen: unknown[] = [];
    const sub = env.rpc.watch('HalvorClient.watchSyncState', null, [(value: unknown) => seen.push(value)]);
    return { ...env, seen, sub };
  }

  it.each([
    { name: 'colons inside the JSON', message: '1:{"a":"b:c"}', expected: [{ a: 'b:c' }] },
    { name: 'an unknown listener', message: '12:"x"', expected: [] },
    { name: 'no listener id', message: ':"x"', expected: [] },
    { name: 'unreadable JSON', message: '1:{', expected: [] },
  ])('route a message with $name', async ({ message, expected }) => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    const { core, seen, rpc } = withListener();
    await rpc.connect();
    core.emit(message);
    expect(seen).toEqual(expected);
  });

  it('go to the listener named before the first colon', async () => {
    const env = setup();
    const got: [number, unknown][] = [];
    for (let i = 1; i <= 12; i++) env.rpc.watch('HalvorClient.watchSyncState', null, [(v: unknown) => got.push([i, v])]);
    await env.rpc.connect();
    env.core.emit('12:"running"');
    expect(got).toEqual([[12, 'running']]);
  });

  it('reach a listener installed before its call went out, even before the reply', async () => {
    let release!: () => void;
    const { rpc, core } = setup(() => new Promise((resolve) => (release = () => resolve({ json: null }))));
    const seen: unknown[] = [];
    rpc.watch('HalvorClient.watchSyncState', null, [(v: unknown) => seen.push(v)]);
    await settle();
    core.emit('1:"running"');
    release();
    expect(seen).toEqual(['running']);
  });

  it('keep going after a callback throws', async () => {
    const logged = vi.spyOn(console, 'error').mockImplementation(() => {});
    const { rpc, core } = setup();
    const seen: unknown[] = [];
    rpc.watch('HalvorClient.watchSyncState', null, [
      (v: unknown) => {
        seen.push(v);
        throw new Error('boom');
      },
    ]);
    await rpc.connect();
    core.emit('1:"a"');
    core.emit('1:"b"');
    expect(seen).toEqual(['a', 'b']);
    expect(logged).toHaveBeenCalledWith('[halvorsine-core] listener failed', expect.any(Error));
  });

  it('turn live objects into proxies only for streams of live objects', async () => {
    const { rpc, core } = setup();
    const flows: unknown[] = [];
    const data: unknown[] = [];
    rpc.watch('HalvorClient.watchVerificationRequests', null, [(v: unknown) => flows.push(v)]);
    rpc.watch('HalvorClient.watchAccountData', null, ['m.direct', (v: unknown) => data.push(v)]);
    await rpc.connect();
    const flow = JSON.stringify(form('VerificationFlow', 8, { otherUserId: '@b:x', isSelfVerification: false }));
    core.emit(`1:${flow}`);
    core.emit(`2:${flow}`);
    expect(flows[0]).toBeInstanceOf(Remote);
    expect((flows[0] as Remote).handle).toBe(8);
    expect(data[0]).toEqual(JSON.parse(flow));
  });
});

describe('subscriptions', () => {
  it('cancel once: the callback leaves at once, one rpc_cancel goes out', async () => {
    const { rpc, core } = setup();
    const seen: unknown[] = [];
    const sub = rpc.watch('HalvorClient.watchSyncState', null, [(v: unknown) => seen.push(v)]);
    sub.cancel();
    sub.cancel();
    sub.free();
    core.emit('1:"late"');
    await settle();
    expect(sub.cancelled).toBe(true);
    expect(seen).toEqual([]);
    expect(core.cancelled).toEqual([1]);
  });

  it('whose start fails leave no callback behind and can still be cancelled', async () => {
    const logged = vi.spyOn(console, 'error').mockImplementation(() => {});
    const { rpc, core } = setup(() => {
      throw '{"code":"notSignedIn","message":"not signed in"}';
    });
    const seen: unknown[] = [];
    const sub = rpc.watch('HalvorClient.watchSyncState', null, [(v: unknown) => seen.push(v)]);
    await settle();
    core.emit('1:"x"');
    expect(seen).toEqual([]);
    expect(logged).toHaveBeenCalledWith('[halvorsine-core] HalvorClient.watchSyncState failed', expect.any(RpcError));
    sub.cancel();
    await settle();
    expect(core.cancelled).toEqual([1]);
  });

  it('send the listener id in the callback\'s place', async () => {
    const { rpc, core } = setup();
    rpc.watch('HalvorClient.watchRoomDetails', null, ['!r:x', () => {}]);
    await settle();
    expect(core.calls[0].args).toEqual(['!r:x', 1]);
  });

  it('of the room list change their filter through the filter method', async () => {
    const logged = vi.spyOn(console, 'error').mockImplementation(() => {});
    const { rpc, core } = setup(({ method }) => {
      if (method === 'RoomListSubscription.setFilter') throw '{"code":"sdk","message":"this room list was cancelled"}';
      return { json: null };
    });
    const sub = rpc.watch('HalvorClient.watchRooms', null, [50, () => {}]);
    expect(sub).toBeInstanceOf(RoomListSubscription);
    await (sub as RoomListSubscription).setFilter({ kind: 'all' });
    const [filterCall] = core.callsTo('RoomListSubscription.setFilter');
    expect(filterCall).toMatchObject({ self: null, args: [1, { kind: 'all' }] });
    expect(logged).toHaveBeenCalledWith('[halvorsine-core] setFilter failed', expect.any(RpcError));
  });
});

describe('calls with a progress callback', () => {
  it('number every callback from one counter and drop it when the call ends', async () => {
    let progress!: (message: string) => void;
    const env = setup(({ method }) => {
      if (method === 'RoomTimeline.uploadFile') progress('2:{"sent":5}');
      return { json: null };
    });
    progress = (message) => env.core.emit(message);
    env.rpc.watch('HalvorClient.watchSyncState', null, [() => {}]);
    const seen: unknown[] = [];
    await env.rpc.call('RoomTimeline.uploadFile', null, [new Uint8Array([1]), 'a.png', (v: unknown) => seen.push(v)]);
    expect(env.core.callsTo('RoomTimeline.uploadFile')[0].args).toEqual([{ $bytes: 0 }, 'a.png', 2]);
    expect(seen).toEqual([{ sent: 5 }]);
    env.core.emit('2:{"sent":6}');
    expect(seen).toHaveLength(1);
    expect(env.core.cancelled).toEqual([]);
  });

  it('pass a listener reference as its bare number', async () => {
    const { rpc, core } = setup();
    await rpc.call('RoomListSubscription.setFilter', null, [new ListenerRef(4), null]);
    expect(core.calls[0].args).toEqual([4, null]);
  });
});

describe('proxies', () => {
  const clientForm = form('HalvorClient', 1, { userId: '@a:x', session: { accessToken: 'old' } });

  it('call their methods on themselves with exactly the declared arguments', async () => {
    const { HalvorClient, core } = setup();
    const client = new HalvorClient(clientForm);
    await client.kick('!r:x', '@b:x');
    await (HalvorClient.discover as (...args: unknown[]) => Promise<unknown>)('example.org', 'extra');
    expect(core.callsTo('HalvorClient.kick')[0]).toMatchObject({ self: 1, args: ['!r:x', '@b:x', null] });
    expect(core.callsTo('HalvorClient.discover')[0]).toMatchObject({ self: null, args: ['example.org'] });
  });

  it('read accessors from their props without a call', () => {
    const { HalvorClient, core } = setup();
    const client = new HalvorClient(clientForm);
    expect(client.userId()).toBe('@a:x');
    expect(core.calls.every((call) => call.method === 'HalvorClient.watchSession')).toBe(true);
  });

  it('travel as their handle when passed as an argument', async () => {
    const { rpc, QrLoginControl, core } = setup();
    const control = new QrLoginControl(form('QrLoginControl', 6));
    await rpc.call('HalvorClient.grantLoginWithQr', null, [null, control, () => {}]);
    expect(core.calls[0].args).toEqual([null, { $handle: 6 }, 1]);
  });

  it('see a refreshed session without any call', async () => {
    const { HalvorClient, core, rpc } = setup();
    const client = new HalvorClient(clientForm);
    await rpc.connect();
    await settle();
    const listener = core.callsTo('HalvorClient.watchSession')[0].args[0] as number;
    core.emit(`${listener}:{"type":"refreshed","session":{"accessToken":"new"}}`);
    core.emit(`${listener}:{"type":"invalid"}`);
    expect(client.session()).toEqual({ accessToken: 'new' });
  });

  it('release their handle once and end their session watch when freed', async () => {
    const { HalvorClient, core } = setup();
    const client = new HalvorClient(clientForm);
    client.free();
    client.free();
    await settle();
    expect(client.handle).toBeNull();
    expect(core.released).toEqual([1]);
    expect(core.cancelled).toEqual([client.sessionWatch!.listener]);
  });

  it('are made by the core when a QR control is constructed bare', async () => {
    const { QrLoginControl, core } = setup(({ method }) =>
      method === 'QrLoginControl.new' ? { json: form('QrLoginControl', 11) } : { json: null },
    );
    const control = new QrLoginControl();
    await control.sendCheckCode(7);
    expect(core.calls.map((call) => [call.method, call.self])).toEqual([
      ['QrLoginControl.new', null],
      ['QrLoginControl.sendCheckCode', 11],
    ]);
  });

  it('whose making failed fail every call with that error', async () => {
    const { QrLoginControl } = setup(() => {
      throw '{"code":"sdk","message":"no qr"}';
    });
    const control = new QrLoginControl();
    await expect(control.cancel()).rejects.toThrow('no qr');
  });

  it('are typed from the method table', () => {
    const { HalvorClient, QrLoginControl } = setup();
    const client = new HalvorClient(clientForm);
    expectTypeOf(client.media).returns.toEqualTypeOf<Promise<Uint8Array>>();
    expectTypeOf(client.timeline).returns.resolves.toHaveProperty('watchTyping');
    expectTypeOf(HalvorClient.loginPassword).returns.resolves.toHaveProperty('watchRooms');
    expectTypeOf(client.watchRooms).returns.toEqualTypeOf<RoomListSubscription>();
    expectTypeOf(client.kick).parameters.toEqualTypeOf<[unknown, unknown, unknown?]>();
    expectTypeOf(new QrLoginControl()).toHaveProperty('sendCheckCode');
    client.free();
  });

  it('come only from the core', () => {
    const { PendingLogin } = setup();
    expect(() => new (PendingLogin as unknown as new () => unknown)()).toThrow('core objects come from the core');
  });
});
