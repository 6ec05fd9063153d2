/** Writes and reads the binary frames of the core bridge, as the page's RPC client does. */

export interface CallResult {
  json: unknown;
  attachments: Uint8Array[];
}

/** A call frame: u32 LE header length, the JSON header, then the attachments back to back. */
export function encodeCallFrame(
  method: string,
  self: number | null,
  args: unknown[],
  attachments: Uint8Array[] = [],
): Uint8Array {
  const header = new TextEncoder().encode(
    JSON.stringify({ method, self, args: JSON.stringify(args), blobs: attachments.map((a) => a.length) }),
  );
  const total = 4 + header.length + attachments.reduce((sum, a) => sum + a.length, 0);
  const frame = new Uint8Array(total);
  new DataView(frame.buffer).setUint32(0, header.length, true);
  frame.set(header, 4);
  let offset = 4 + header.length;
  for (const attachment of attachments) {
    frame.set(attachment, offset);
    offset += attachment.length;
  }
  return frame;
}

/** A reply frame: u32 LE JSON length, the JSON, u32 LE count, then each attachment with its
 * u32 LE length. */
export function decodeReplyFrame(frame: Uint8Array): CallResult {
  const view = new DataView(frame.buffer, frame.byteOffset, frame.byteLength);
  const jsonLength = view.getUint32(0, true);
  const json = JSON.parse(new TextDecoder().decode(frame.subarray(4, 4 + jsonLength)));
  let offset = 4 + jsonLength;
  const count = view.getUint32(offset, true);
  offset += 4;
  const attachments: Uint8Array[] = [];
  for (let i = 0; i < count; i++) {
    const length = view.getUint32(offset, true);
    offset += 4;
    attachments.push(frame.slice(offset, offset + length));
    offset += length;
  }
  return { json, attachments };
}
