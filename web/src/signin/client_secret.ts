import type { RandomSource } from '../accounts/store_config';

const ALPHABET = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789';
const SECRET_LENGTH = 32;
/** Bytes from here on would favour the first letters; they are drawn again. */
const FAIR_LIMIT = 248;

/** The client secret of the e-mail validations of one password reset or one opening of the
 * account page: 32 letters and digits, each from one unbiased random byte. */
export function makeClientSecret(random: RandomSource = crypto): string {
  let secret = '';
  while (secret.length < SECRET_LENGTH) {
    for (const byte of random.getRandomValues(new Uint8Array(SECRET_LENGTH))) {
      if (byte >= FAIR_LIMIT) continue;
      secret += ALPHABET[byte % ALPHABET.length];
      if (secret.length === SECRET_LENGTH) break;
    }
  }
  return secret;
}
