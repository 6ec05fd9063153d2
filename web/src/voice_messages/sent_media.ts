/** Keeps the page's own copy of a file it has just uploaded under the key its message's media
 * is looked up by, so that the sender plays it without downloading it again. */
import { rememberBlobUrl } from '../media/blob_url_cache';
import { encryptedFileOf, plainUrlOf } from '../media/decrypted_media';
import { mediaCacheKey } from '../media/decrypted_media_store';
import { mediaAddressKey } from '../media/mxc_loader';

export function rememberSentMedia(source: unknown, blob: Blob): void {
  const file = encryptedFileOf(source);
  const url = file ? null : plainUrlOf(source);
  const key = file ? mediaCacheKey(file.url, file.iv) : url ? mediaAddressKey(url) : null;
  if (!key) return;
  rememberBlobUrl(key, URL.createObjectURL(blob), blob.type, blob.size);
}
