import { describe, expect, it, vi } from 'vitest';

import { DevHostTransport, type SocketHandlers } from './devhost_transport';

/** The dev host's end of a page socket. */
class FakeSocket {
  constructor(readonly handlers: SocketHandlers) {}
  send(value: unknown) {
    const raw = typeof value === 'string' || value instanceof ArrayBuffer;
    this.handlers.message(raw ? value : JSON.stringify(value));
  }
}

function setup(answer: () => Response = () => new Response('null', { status: 200 })) {
  const sockets: { url: string; socket: FakeSocket }[] = [];
  const fetchImpl = vi.fn(async (_input: RequestInfo | URL, _init?: RequestInit) => answer());
  const transport = new DevHostTransport(
    { protocol: 'http:', host: '127.0.0.1:4312' },
    fetchImpl as unknown as typeof fetch,
    (url, handlers) => sockets.push({ url, socket: new FakeSocket(handlers) }),
  );
  return { transport, fetchImpl, sockets };
}

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

describe('DevHostTransport', () => {
  it('opens one socket on the first command and names its page on every command', async () => {
    const { transport, fetchImpl, sockets } = setup();
    const events = transport.channel();
    const first = transport.invoke('rpc_connect', { events });
    const second = transport.invokeRaw('rpc_call', new Uint8Array([1, 2]));
    await settle();
    expect(sockets.map((s) => s.url)).toEqual(['ws://127.0.0.1:4312/__devhost/socket']);
    expect(fetchImpl).not.toHaveBeenCalled();

    sockets[0].socket.send({ page: 7 });
    await first;
    await second;
    const [url, init] = fetchImpl.mock.calls[0];
    expect(url).toBe('/__ipc/rpc_connect');
    expect(init?.method).toBe('POST');
    expect(init?.headers).toEqual({
      'Content-Type': 'application/json',
      'X-Halvorsine-Ipc': '1',
      'X-Halvorsine-Page': '7',
    });
    expect(JSON.parse(init?.body as string)).toEqual({ events: { $channel: events.id } });
    const [, rawInit] = fetchImpl.mock.calls[1];
    expect((rawInit?.headers as Record<string, string>)['Content-Type']).toBe('application/octet-stream');
    expect((rawInit?.headers as Record<string, string>)['X-Halvorsine-Page']).toBe('7');

    await transport.invoke('app_version');
    expect(sockets).toHaveLength(1);
  });

  it('answers JSON, raw bytes and failure texts as the shell does', async () => {
    const replies = [
      new Response('"26.12.1"', { status: 200 }),
      new Response(new Uint8Array([2, 0, 0, 0, 110, 117]), { status: 200 }),
      new Response('{"code":"sdk","message":"malformed call"}', { status: 400 }),
    ];
    const { transport, sockets } = setup(() => replies.shift()!);
    const version = transport.invoke('app_version');
    await settle();
    sockets[0].socket.send({ page: 1 });
    await expect(version).resolves.toBe('26.12.1');
    await expect(transport.invokeRaw('rpc_call', new Uint8Array([1]))).resolves.toEqual(
      new Uint8Array([2, 0, 0, 0, 110, 117]),
    );
    await expect(transport.invokeRaw('rpc_call', new Uint8Array([1]))).rejects.toBe(
      '{"code":"sdk","message":"malformed call"}',
    );
  });

  it('delivers channel messages and shell events from the socket, skipping unreadable ones', async () => {
    const { transport, sockets } = setup();
    const received: string[] = [];
    const payloads: unknown[] = [];
    const channel = transport.channel<string>((message) => received.push(message));
    transport.listen('deep-link', (payload) => payloads.push(payload));
    const connected = transport.invoke('rpc_connect', { events: channel });
    await settle();
    const socket = sockets[0].socket;
    socket.send({ page: 1 });
    await connected;

    socket.send({ channel: channel.id, message: '42:{"n":1,"text":"a:b"}' });
    socket.send('not json');
    socket.send({ channel: channel.id, message: 5 });
    socket.send({ channel: 999, message: 'nobody' });
    socket.send({ event: 'deep-link', payload: 'null' });
    socket.send({ channel: channel.id, message: 'second' });
    expect(received).toEqual(['42:{"n":1,"text":"a:b"}', 'second']);
    expect(payloads).toEqual([null]);
  });

  it('delivers binary frames as bytes to the channel their first four bytes name', async () => {
    const { transport, sockets } = setup();
    const pictures: Uint8Array[] = [];
    const words: string[] = [];
    const frames = transport.channel<Uint8Array>((bytes) => pictures.push(bytes));
    const text = transport.channel<string>((message) => words.push(message));
    const started = transport.invoke('start_screen_capture', { frames });
    await settle();
    const socket = sockets[0].socket;
    socket.send({ page: 3 });
    await started;

    const frame = (channel: number, ...bytes: number[]) => {
      const data = new Uint8Array(4 + bytes.length);
      new DataView(data.buffer).setUint32(0, channel);
      data.set(bytes, 4);
      return data.buffer;
    };
    socket.send(frame(frames.id, 0xff, 0xd8, 0xff));
    socket.send(frame(frames.id));
    socket.send(Uint8Array.of(0, 0, 1).buffer);
    socket.send(frame(999, 1));
    socket.send({ channel: text.id, message: 'between' });
    socket.send(frame(frames.id + 0x1_0000, 7));
    socket.send(frame(frames.id, 9));
    expect(pictures.map((bytes) => [...bytes])).toEqual([[0xff, 0xd8, 0xff], [], [9]]);
    expect(words).toEqual(['between']);
  });

  it('fails every command once the socket closed before the page got its id', async () => {
    const { transport, fetchImpl, sockets } = setup();
    const pending = transport.invoke('app_version');
    await settle();
    sockets[0].socket.handlers.close();
    await expect(pending).rejects.toThrow('the dev host closed the page socket');
    await expect(transport.invoke('app_version')).rejects.toThrow('the dev host closed the page socket');
    expect(fetchImpl).not.toHaveBeenCalled();
    expect(sockets).toHaveLength(1);
  });
});
