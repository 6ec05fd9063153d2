/** The checks a new password passes before anything goes to the server. */

export const SHORTEST_PASSWORD = 8;

export type PasswordProblem = 'passwordTooShort' | 'passwordsDoNotMatch';

export function passwordProblem(password: string, confirmation: string): PasswordProblem | null {
  if (password.length < SHORTEST_PASSWORD) return 'passwordTooShort';
  if (password !== confirmation) return 'passwordsDoNotMatch';
  return null;
}
