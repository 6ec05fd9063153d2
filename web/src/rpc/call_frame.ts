/** The binary frames of the core bridge: the call frame the page sends with `rpc_call` and the
 * reply frame it gets back. All lengths are unsigned 32-bit little-endian. */

import { RpcError } from './rpc_error';

/** What a call sends besides its method and target: the JSON text of the encoded argument
 * array and the attachments that the text names by index. */
export interface CallPayload {
  args: string;
  blobs: Uint8Array[];
}

/** A decoded reply: the result's JSON text and its attachments. */
export interface CallReply {
  json: string;
  attachments: Uint8Array[];
}

const encoder = new TextEncoder();
const decoder = new TextDecoder();

/** Header length, the header {method, self, args, blobs} as UTF-8 JSON, then the attachments
 * back to back; built in one buffer of exactly its final size. */
export function encodeCallFrame(method: string, self: number | null, payload: CallPayload): Uint8Array {
  const header = encoder.encode(
    JSON.stringify({ method, self, args: payload.args, blobs: payload.blobs.map((blob) => blob.length) }),
  );
  let size = 4 + header.length;
  for (const blob of payload.blobs) size += blob.length;
  const frame = new Uint8Array(size);
  new DataView(frame.buffer).setUint32(0, header.length, true);
  frame.set(header, 4);
  let offset = 4 + header.length;
  for (const blob of payload.blobs) {
    frame.set(blob, offset);
    offset += blob.length;
  }
  return frame;
}

function malformedReply(): RpcError {
  return new RpcError('malformed reply', { code: 'sdk' });
}

/** JSON length, the JSON text, the attachment count, then each attachment with its length.
 * Each attachment is copied into a byte array of its own. A frame whose lengths run past its
 * end is refused. */
export function decodeReplyFrame(frame: Uint8Array): CallReply {
  const view = new DataView(frame.buffer, frame.byteOffset, frame.byteLength);
  const readLength = (at: number): number => {
    if (at + 4 > frame.length) throw malformedReply();
    return view.getUint32(at, true);
  };
  const jsonLength = readLength(0);
  if (4 + jsonLength > frame.length) throw malformedReply();
  const json = decoder.decode(frame.subarray(4, 4 + jsonLength));
  let offset = 4 + jsonLength;
  const count = readLength(offset);
  offset += 4;
  const attachments: Uint8Array[] = [];
  for (let i = 0; i < count; i++) {
    const length = readLength(offset);
    offset += 4;
    if (offset + length > frame.length) throw malformedReply();
    attachments.push(frame.slice(offset, offset + length));
    offset += length;
  }
  return { json, attachments };
}
