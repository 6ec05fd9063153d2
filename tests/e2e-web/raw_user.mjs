// Calls of a user made by raw HTTP, for what the shared helper has no call for (events of any
// type, uploads), and a small PNG made here so that no file is needed.
import crypto from 'node:crypto';
import zlib from 'node:zlib';

import { homeserver } from './homeserver.mjs';
import { accessToken, request } from './matrix_user.mjs';

/** A 64 × 48 PNG of one colour, made here so no file is needed. */
export function png(width = 64, height = 48) {
  const table = Array.from({ length: 256 }, (_, n) => {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    return c >>> 0;
  });
  const crc = (bytes) => {
    let c = 0xffffffff;
    for (const byte of bytes) c = table[(c ^ byte) & 0xff] ^ (c >>> 8);
    return (c ^ 0xffffffff) >>> 0;
  };
  const chunk = (type, data) => {
    const body = Buffer.concat([Buffer.from(type), data]);
    const out = Buffer.alloc(8 + data.length + 4);
    out.writeUInt32BE(data.length, 0);
    body.copy(out, 4);
    out.writeUInt32BE(crc(body), 8 + data.length);
    return out;
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header.set([8, 2, 0, 0, 0], 8);
  const rows = Buffer.alloc((width * 3 + 1) * height);
  for (let y = 0; y < height; y++) for (let x = 0; x < width; x++) rows.set([40, 120 + y, 200 - x], y * (width * 3 + 1) + 1 + x * 3);
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk('IHDR', header),
    chunk('IDAT', zlib.deflateSync(rows)),
    chunk('IEND', Buffer.alloc(0)),
  ]);
}

/** A GIF of `frames` solid colours (red, green, blue, in turn), each shown for 0.2 s, looping;
 * its pixels are stored as plain codes with a clear code after every two, so no dictionary is
 * needed. */
export function gif(width = 32, height = 24, frames = 2) {
  const palette = [0, 0, 0, 220, 40, 40, 40, 200, 80, 40, 80, 220];
  const word = (value) => [value & 0xff, value >> 8];
  const bytes = [...Buffer.from('GIF89a'), ...word(width), ...word(height), 0x81, 0, 0, ...palette];
  bytes.push(0x21, 0xff, 0x0b, ...Buffer.from('NETSCAPE2.0'), 0x03, 0x01, 0, 0, 0);
  for (let frame = 0; frame < frames; frame++) {
    bytes.push(0x21, 0xf9, 0x04, 0x00, ...word(20), 0, 0);
    bytes.push(0x2c, ...word(0), ...word(0), ...word(width), ...word(height), 0, 2);
    const codes = [];
    for (let pixel = 0; pixel < width * height; pixel++) {
      if (pixel % 2 === 0) codes.push(4);
      codes.push(1 + (frame % 3));
    }
    codes.push(5);
    const packed = [];
    let bits = 0;
    let count = 0;
    for (const code of codes) {
      bits |= code << count;
      count += 3;
      while (count >= 8) {
        packed.push(bits & 0xff);
        bits >>= 8;
        count -= 8;
      }
    }
    if (count > 0) packed.push(bits & 0xff);
    for (let at = 0; at < packed.length; at += 255) {
      const block = packed.slice(at, at + 255);
      bytes.push(block.length, ...block);
    }
    bytes.push(0);
  }
  bytes.push(0x3b);
  return Buffer.from(bytes);
}

/** Raw calls of a user that the shared helper has no call for. */
export async function rawUser(user) {
  const token = await accessToken(user);
  const base = homeserver().base_url;
  const segment = encodeURIComponent;
  const put = (roomId, type, content) =>
    request(token, 'PUT', `/rooms/${segment(roomId)}/send/${segment(type)}/${crypto.randomUUID()}`, content);
  const upload = async (bytes, type, name) => {
    const response = await fetch(`${base}/_matrix/media/v3/upload?filename=${segment(name)}`, {
      method: 'POST',
      headers: { Authorization: `Bearer ${token}`, 'Content-Type': type },
      body: bytes,
    });
    const body = await response.json();
    if (!response.ok) throw new Error(`upload failed: HTTP ${response.status}`);
    return body.content_uri;
  };
  return {
    put,
    upload,
    /** Uploads a picture and sends it as an image message; answers the event id. */
    async picture(roomId, bytes, type, name, width, height) {
      const url = await upload(bytes, type, name);
      const info = { mimetype: type, w: width, h: height, size: bytes.length };
      return (await put(roomId, 'm.room.message', { msgtype: 'm.image', body: name, url, info })).event_id;
    },
    state: (roomId, type, stateKey, content) =>
      request(token, 'PUT', `/rooms/${segment(roomId)}/state/${segment(type)}/${segment(stateKey)}`, content),
  };
}
