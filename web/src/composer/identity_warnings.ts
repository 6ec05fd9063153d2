/** Which members of an encrypted room need a warning because their identity changed, kept from
 * the core's identity-change batches. */

export interface IdentityChange {
  userId: string;
  state: string;
}

export type IdentityWarningKind = 'verified' | 'reset';

/** user id → warning kind; a user whose state no longer warns is dropped. */
export type IdentityWarnings = ReadonlyMap<string, IdentityWarningKind>;

/** Folds one batch of changes into the warnings held, leaving out the own user. */
export function applyIdentityChanges(
  warnings: IdentityWarnings,
  changes: readonly IdentityChange[],
  ownUserId: string | null | undefined,
): IdentityWarnings {
  const next = new Map(warnings);
  for (const change of changes) {
    if (change.userId === ownUserId) continue;
    if (change.state === 'verificationViolation') next.set(change.userId, 'verified');
    else if (change.state === 'pinViolation') next.set(change.userId, 'reset');
    else next.delete(change.userId);
  }
  return next;
}

/** The warning shown: a reset of a verified identity before any other, else the first held. */
export function firstIdentityWarning(
  warnings: IdentityWarnings,
): { userId: string; kind: IdentityWarningKind } | undefined {
  let first: { userId: string; kind: IdentityWarningKind } | undefined;
  for (const [userId, kind] of warnings) {
    if (kind === 'verified') return { userId, kind };
    first ??= { userId, kind };
  }
  return first;
}
