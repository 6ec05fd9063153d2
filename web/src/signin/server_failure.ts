/** The text for a failure to reach a homeserver. The core names a port that speaks plain HTTP
 * where HTTPS was tried (an address typed without its scheme gets https); that case gets a
 * translated hint with the fix, every other failure the core's own message. */
import { errorText } from '../feedback/error_text';
import { i18n } from '../i18n/i18n';

const PLAIN_HTTP = 'answers plain HTTP, not HTTPS';

export function serverFailureText(failure: unknown): string {
  const text = errorText(failure);
  return text.includes(PLAIN_HTTP) ? i18n.t('welcome.plainHttpServer') : text;
}
