import type { CallPayload } from './call_frame';
import { ListenerRef, type EventCallback } from './listener_table';
import { Remote } from './remote';

function isPlainObject(value: object): boolean {
  const prototype = Object.getPrototypeOf(value);
  return prototype === Object.prototype || prototype === null;
}

function asBytes(value: unknown): Uint8Array | null {
  if (value instanceof Uint8Array) return value;
  if (value instanceof ArrayBuffer) return new Uint8Array(value);
  if (ArrayBuffer.isView(value)) return new Uint8Array(value.buffer, value.byteOffset, value.byteLength);
  return null;
}

/** Every proxy inside the arguments, so their handles can be awaited before encoding. */
function collectRemotes(value: unknown, found: Set<Remote>): void {
  if (value instanceof Remote) {
    found.add(value);
  } else if (Array.isArray(value)) {
    for (const element of value) collectRemotes(element, found);
  } else if (typeof value === 'object' && value !== null && isPlainObject(value)) {
    for (const element of Object.values(value)) collectRemotes(element, found);
  }
}

/** Turns the argument array into the call's payload: bytes become attachment references, proxies
 * `{$handle}`, listener references and callbacks their listener ids (a callback gets a fresh id
 * through `addListener`; its id is added to `temporaries`, which the caller clears after the
 * call). Proxies' handles are awaited first, so a call that passes a proxy still being made
 * waits for it. */
export async function encodeArguments(
  args: readonly unknown[],
  addListener: (callback: EventCallback) => number,
  temporaries: number[],
): Promise<CallPayload> {
  const remotes = new Set<Remote>();
  collectRemotes(args, remotes);
  const handles = new Map<Remote, number>();
  await Promise.all([...remotes].map(async (remote) => handles.set(remote, await remote.ready)));

  const blobs: Uint8Array[] = [];
  const encode = (value: unknown): unknown => {
    if (value === undefined) return null;
    const bytes = asBytes(value);
    if (bytes) {
      blobs.push(bytes);
      return { $bytes: blobs.length - 1 };
    }
    if (value instanceof Remote) return { $handle: handles.get(value) };
    if (value instanceof ListenerRef) return value.id;
    if (typeof value === 'function') {
      const id = addListener(value as EventCallback);
      temporaries.push(id);
      return id;
    }
    if (Array.isArray(value)) return value.map(encode);
    if (typeof value === 'object' && value !== null && isPlainObject(value)) {
      return Object.fromEntries(Object.entries(value).map(([key, element]) => [key, encode(element)]));
    }
    return value;
  };
  return { args: JSON.stringify(encode(args)), blobs };
}
