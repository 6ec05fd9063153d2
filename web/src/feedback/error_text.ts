/** The text a view shows for a failure: an error object's message; a text as it is; another
 * object's `message`, else `error`, else `errcode`, when that is a text. The core's answer for a
 * method that this version does not have yet is meant for developers: a person reads that the
 * feature is not available instead. */
import { i18n } from '../i18n/i18n';

export const UNKNOWN_ERROR_TEXT = 'An unknown error occurred';

/** The core's answer for a method whose module is not in this version. */
export function isNotBuilt(failure: unknown): boolean {
  const record = failure as { code?: unknown; message?: unknown } | null;
  return (
    typeof record === 'object' &&
    record !== null &&
    record.code === 'sdk' &&
    typeof record.message === 'string' &&
    record.message.startsWith('not implemented')
  );
}

export function errorText(failure: unknown): string {
  if (isNotBuilt(failure)) return i18n.t('common.notAvailableYet');
  if (failure instanceof Error) return failure.message;
  if (typeof failure === 'string') return failure;
  if (typeof failure === 'object' && failure !== null) {
    const record = failure as Record<string, unknown>;
    for (const field of ['message', 'error', 'errcode']) {
      if (typeof record[field] === 'string') return record[field] as string;
    }
  }
  return UNKNOWN_ERROR_TEXT;
}
