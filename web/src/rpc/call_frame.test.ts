import { describe, expect, it } from 'vitest';

import { encodeArguments } from './argument_encoding';
import { decodeReplyFrame, encodeCallFrame } from './call_frame';

function u32(value: number): number[] {
  return [value & 0xff, (value >> 8) & 0xff, (value >> 16) & 0xff, (value >>> 24) & 0xff];
}

function replyFrame(json: string, attachments: number[][]): Uint8Array {
  const text = [...new TextEncoder().encode(json)];
  const parts = [...u32(text.length), ...text, ...u32(attachments.length)];
  for (const attachment of attachments) parts.push(...u32(attachment.length), ...attachment);
  return Uint8Array.from(parts);
}

describe('call frame', () => {
  it('puts absent values, byte arrays and nested byte arrays where the core reads them', async () => {
    const payload = await encodeArguments(
      [undefined, new Uint8Array([1, 2, 3]), { avatar: new Uint8Array([4, 5]) }],
      () => 0,
      [],
    );
    const frame = encodeCallFrame('HalvorClient.setAvatar', 7, payload);

    const headerLength = new DataView(frame.buffer).getUint32(0, true);
    const headerText = new TextDecoder().decode(frame.subarray(4, 4 + headerLength));
    expect(Object.keys(JSON.parse(headerText))).toEqual(['method', 'self', 'args', 'blobs']);
    const header = JSON.parse(headerText);
    expect(header.method).toBe('HalvorClient.setAvatar');
    expect(header.self).toBe(7);
    expect(JSON.parse(header.args)).toEqual([null, { $bytes: 0 }, { avatar: { $bytes: 1 } }]);
    expect(header.blobs).toEqual([3, 2]);
    expect([...frame.subarray(4 + headerLength)]).toEqual([1, 2, 3, 4, 5]);
    expect(frame.length).toBe(4 + headerLength + 5);
  });

  it('sends an ArrayBuffer as the bytes it holds and a null target as null', async () => {
    const payload = await encodeArguments([new Uint8Array([9, 8]).buffer], () => 0, []);
    const frame = encodeCallFrame('HalvorClient.sniffMimeType', null, payload);
    const headerLength = new DataView(frame.buffer).getUint32(0, true);
    const header = JSON.parse(new TextDecoder().decode(frame.subarray(4, 4 + headerLength)));
    expect(header.self).toBeNull();
    expect([...frame.subarray(4 + headerLength)]).toEqual([9, 8]);
  });

  it.each([
    { name: 'no attachments', json: 'null', attachments: [] },
    { name: 'two attachments, one empty', json: '{"$bytes":0}', attachments: [[7, 7, 7], []] },
    { name: 'multi-byte text', json: '"Grüße"', attachments: [[1]] },
  ])('reads a reply frame with $name', ({ json, attachments }) => {
    const reply = decodeReplyFrame(replyFrame(json, attachments));
    expect(reply.json).toBe(json);
    expect(reply.attachments.map((a) => [...a])).toEqual(attachments);
  });

  it.each([
    { name: 'under 4 bytes', frame: [1, 0] },
    { name: 'JSON length past the end', frame: [...u32(10), 110, 117] },
    { name: 'no attachment count', frame: [...u32(4), 110, 117, 108, 108] },
    { name: 'attachment past the end', frame: [...u32(4), 110, 117, 108, 108, ...u32(1), ...u32(3), 1] },
  ])('refuses a reply frame with $name', ({ frame }) => {
    expect(() => decodeReplyFrame(Uint8Array.from(frame))).toThrow('malformed reply');
  });
});
