/** The media keys of an encrypted call: each device's key, as the core hands it over, set for
 * that device's identity and key index in the media encryption. */
import { BaseKeyProvider } from 'livekit-client';

const RATCHET_WINDOW = 10;
const KEY_RING_SIZE = 256;

function decodeBase64(text: string): Uint8Array<ArrayBuffer> {
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

export class CallKeyProvider extends BaseKeyProvider {
  constructor(private readonly onKeySet: (identity: string) => void) {
    super({ sharedKey: false, ratchetWindowSize: RATCHET_WINDOW, keyringSize: KEY_RING_SIZE });
  }

  /** Imports the standard-base64 key as HKDF key material and gives it to the media encryption. */
  async setKeyFor(identity: string, index: number, base64Key: string): Promise<void> {
    const material = await crypto.subtle.importKey('raw', decodeBase64(base64Key), 'HKDF', false, [
      'deriveBits',
      'deriveKey',
    ]);
    this.onSetEncryptionKey(material, identity, index);
    this.onKeySet(identity);
  }
}
