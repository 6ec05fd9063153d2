import { describe, expect, it, vi } from 'vitest';

import { SchemeTransport, type ShellReceiver } from './scheme_transport';

function answer(status: number, body: BodyInit, type: string): Response {
  return new Response(body, { status, headers: { 'Content-Type': type } });
}

function transportWith(response: Response) {
  const fetchImpl = vi.fn(async (_input: RequestInfo | URL, _init?: RequestInit) => response);
  const target: { __halvorsineShell?: ShellReceiver } = {};
  const transport = new SchemeTransport(fetchImpl as unknown as typeof fetch, target);
  return { transport, fetchImpl, receiver: target.__halvorsineShell! };
}

describe('SchemeTransport', () => {
  it('posts named arguments as JSON to the command path with the marker header', async () => {
    const { transport, fetchImpl } = transportWith(answer(200, '"26.12.1"', 'application/json'));
    const channel = transport.channel();
    await expect(transport.invoke('rpc_connect', { events: channel })).resolves.toBe('26.12.1');
    const [url, init] = fetchImpl.mock.calls[0];
    expect(url).toBe('/__ipc/rpc_connect');
    expect(init?.method).toBe('POST');
    expect(init?.headers).toEqual({ 'Content-Type': 'application/json', 'X-Halvorsine-Ipc': '1' });
    expect(JSON.parse(init?.body as string)).toEqual({ events: { $channel: channel.id } });
  });

  it('rejects with the failure text as it stands', async () => {
    const error = '{"code":"sdk","message":"malformed call"}';
    const { transport } = transportWith(answer(400, error, 'text/plain'));
    await expect(transport.invokeRaw('rpc_call', new Uint8Array([1]))).rejects.toBe(error);
  });

  it('sends raw bodies as octet streams and answers the raw reply', async () => {
    const reply = new Uint8Array([2, 0, 0, 0, 110, 117]);
    const { transport, fetchImpl } = transportWith(answer(200, reply, 'application/octet-stream'));
    const frame = new Uint8Array([9, 8, 7]);
    await expect(transport.invokeRaw('rpc_call', frame)).resolves.toEqual(reply);
    const [, init] = fetchImpl.mock.calls[0];
    expect((init?.headers as Record<string, string>)['Content-Type']).toBe('application/octet-stream');
    expect(init?.body).toBe(frame);
  });

  it('delivers messages to their channel only, until it is closed', () => {
    const { transport, receiver } = transportWith(answer(200, 'null', 'application/json'));
    const first: string[] = [];
    const second: string[] = [];
    const a = transport.channel<string>((m) => first.push(m));
    const b = transport.channel<string>((m) => second.push(m));
    expect(a.id).not.toBe(b.id);
    receiver.deliver(a.id, '1:"x"');
    receiver.deliver(b.id, '2:"y"');
    receiver.deliver(999, 'nobody');
    a.close();
    receiver.deliver(a.id, 'late');
    expect(first).toEqual(['1:"x"']);
    expect(second).toEqual(['2:"y"']);
  });

  it('hands shell events to their listeners with the payload parsed', () => {
    const { transport, receiver } = transportWith(answer(200, 'null', 'application/json'));
    const seen: unknown[] = [];
    const stop = transport.listen('push-to-talk', (payload) => seen.push(payload));
    transport.listen('deep-link', () => seen.push('other'));
    receiver.emit('push-to-talk', 'true');
    stop();
    receiver.emit('push-to-talk', 'false');
    expect(seen).toEqual([true]);
  });
});
