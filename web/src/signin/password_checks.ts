export const PASSWORD_REQUIREMENTS = ['length', 'uppercase', 'lowercase', 'number', 'special'] as const;
export type PasswordRequirement = (typeof PASSWORD_REQUIREMENTS)[number];
export type PasswordStrength = 'weak' | 'okay' | 'strong';

export const MIN_PASSWORD_LENGTH = 8;

function classesOf(password: string) {
  return {
    uppercase: /[A-Z]/.test(password),
    lowercase: /[a-z]/.test(password),
    number: /[0-9]/.test(password),
    special: /[^A-Za-z0-9]/.test(password),
  };
}

/** Which of the five requirements the password meets. */
export function passwordRequirements(password: string): Record<PasswordRequirement, boolean> {
  return { length: password.length >= MIN_PASSWORD_LENGTH, ...classesOf(password) };
}

export function passwordStrength(password: string): PasswordStrength {
  const classes = Object.values(classesOf(password)).filter(Boolean).length;
  const length = password.length;
  if (length < MIN_PASSWORD_LENGTH || classes < 2) return 'weak';
  if (length >= 14 || (length >= 10 && classes >= 3) || classes === 4) return 'strong';
  return 'okay';
}
