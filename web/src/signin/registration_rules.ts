import { i18n } from '../i18n/i18n';

export type UsernameState = 'idle' | 'invalid' | 'checking' | 'available' | 'taken' | 'reserved';

const USERNAME_CHARACTERS = /^[a-z0-9._=\-/+]+$/;

/** The user name as typed, trimmed and without one leading "@". */
export function cleanUsername(typed: string): string {
  return typed.trim().replace(/^@/, '');
}

export function hasValidUsernameCharacters(name: string): boolean {
  return USERNAME_CHARACTERS.test(name);
}

/** "@" + name + ":" + the host of the chosen server address. */
export function userIdPreview(typed: string, serverAddress: string): string {
  let host = serverAddress;
  try {
    host = new URL(serverAddress).host;
  } catch {
    // An address that is not a URL is shown as typed.
  }
  return `@${cleanUsername(typed)}:${host}`;
}

/** The username check's state for a failed availability call. */
export function usernameStateForError(errcode: string | undefined): UsernameState {
  switch (errcode) {
    case 'M_USER_IN_USE':
      return 'taken';
    case 'M_INVALID_USERNAME':
      return 'invalid';
    case 'M_EXCLUSIVE':
      return 'reserved';
    default:
      return 'idle';
  }
}

/** The flows that keep registration from going on, written for the message; null when a
 * dummy-only flow (or no flow list at all) lets it go on. */
export function blockingFlows(flows: readonly (readonly string[])[]): string | null {
  if (flows.length === 0) return null;
  if (flows.some((flow) => flow.length === 1 && flow[0] === 'm.login.dummy')) return null;
  const names = flows.map((flow) => flow.join(' -> ')).join(', ');
  return names === '' ? 'unknown' : names;
}

/** The text of a failed registration, by the server's error code. */
export function registrationFailureText(error: unknown, message: string): string {
  const errcode = (error as { errcode?: unknown } | null)?.errcode;
  switch (errcode) {
    case 'M_USER_IN_USE':
      return i18n.t('welcome.usernameTaken');
    case 'M_INVALID_USERNAME':
      return i18n.t('welcome.invalidUsername');
    case 'M_EXCLUSIVE':
      return i18n.t('welcome.usernameReserved');
    case 'M_WEAK_PASSWORD':
      return i18n.t('welcome.weakPassword', { error: message });
    default:
      return i18n.t('welcome.registrationFailed', { error: message });
  }
}
