/** The command request that both transports send: a POST below the reserved path of the
 * page's own origin, marked as the page's own. */

/** Where the shell's commands live on the page's own origin. */
const COMMAND_PATH = '/__ipc/';
/** Marks a command request as the page's own; see the shell's origin check. */
const MARKER_HEADER = 'X-Halvorsine-Ipc';

export type Fetch = typeof fetch;

/** Posts one command; resolves to the answer of a command that succeeded, rejects with the
 * shell's failure text (a string) otherwise. */
export async function postCommand(
  fetchImpl: Fetch,
  command: string,
  contentType: string,
  body: BodyInit,
  headers: Record<string, string> = {},
): Promise<Response> {
  const response = await fetchImpl(COMMAND_PATH + encodeURIComponent(command), {
    method: 'POST',
    headers: { 'Content-Type': contentType, [MARKER_HEADER]: '1', ...headers },
    body,
  });
  if (!response.ok) throw await response.text();
  return response;
}

/** The JSON answer of a command; an empty body reads as null. */
export async function readJsonAnswer<T>(response: Response): Promise<T> {
  const text = await response.text();
  return (text === '' ? null : JSON.parse(text)) as T;
}
