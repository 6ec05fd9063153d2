/** The server of the last successful sign-in, so that the welcome screen offers it again after
 * a sign-out instead of the first suggestion. Page-wide: it names no account. */
import { readValue, writeValue } from '../settings/local_value';

export const LAST_SERVER_KEY = 'hv_last_server';

/** A suggested server by its name, or a typed address. */
export function lastServer(): string | null {
  const value = readValue<unknown>(LAST_SERVER_KEY, null);
  return typeof value === 'string' && value.trim() !== '' ? value : null;
}

export function rememberServer(server: string): void {
  writeValue(LAST_SERVER_KEY, server);
}
