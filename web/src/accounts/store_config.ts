import type { StoreConfig } from './account_entry';

/** The secure random source (the browser's `crypto`). */
export interface RandomSource {
  getRandomValues<T extends ArrayBufferView>(array: T): T;
}

function randomBytes(random: RandomSource, count: number): Uint8Array {
  return random.getRandomValues(new Uint8Array(count));
}

/** A version-4 UUID built from the secure random source (the Web Crypto `randomUUID` needs a secure
 * context, which the shell's custom scheme need not be). */
export function randomUuid(random: RandomSource): string {
  const bytes = randomBytes(random, 16);
  bytes[6] = (bytes[6] & 0x0f) | 0x40;
  bytes[8] = (bytes[8] & 0x3f) | 0x80;
  const hex = Array.from(bytes, (byte) => byte.toString(16).padStart(2, '0')).join('');
  return `${hex.slice(0, 8)}-${hex.slice(8, 12)}-${hex.slice(12, 16)}-${hex.slice(16, 20)}-${hex.slice(20)}`;
}

/** Standard base64 with padding. */
export function toBase64(bytes: Uint8Array): string {
  let binary = '';
  for (const byte of bytes) binary += String.fromCharCode(byte);
  return btoa(binary);
}

/** The store of a new sign-in: a fresh directory name and a fresh 32-byte key. */
export function newStoreConfig(random: RandomSource): StoreConfig {
  return {
    location: `halvorsine-${randomUuid(random)}`,
    passphrase: toBase64(randomBytes(random, 32)),
  };
}
