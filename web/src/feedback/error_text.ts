/** The text a view shows for a failure: an error object's message; a text as it is; another
 * object's `message`, else `error`, else `errcode`, when that is a text. */
export const UNKNOWN_ERROR_TEXT = 'An unknown error occurred';

export function errorText(failure: unknown): string {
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
