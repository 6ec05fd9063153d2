import { describe, expect, it } from 'vitest';

import { applyIdentityChanges, firstIdentityWarning, type IdentityWarnings } from './identity_warnings';

const OWN = '@me:s';

describe('identity warnings of a room', () => {
  it.each([
    ['a pin violation warns as a reset', [{ userId: '@b:s', state: 'pinViolation' }], { userId: '@b:s', kind: 'reset' }],
    ['a verification violation warns as verified', [{ userId: '@b:s', state: 'verificationViolation' }], { userId: '@b:s', kind: 'verified' }],
    ['the own identity never warns', [{ userId: OWN, state: 'pinViolation' }], undefined],
    [
      'a verified reset comes before an earlier plain reset',
      [
        { userId: '@b:s', state: 'pinViolation' },
        { userId: '@c:s', state: 'verificationViolation' },
      ],
      { userId: '@c:s', kind: 'verified' },
    ],
    [
      'a later pinned state clears the warning',
      [
        { userId: '@b:s', state: 'pinViolation' },
        { userId: '@b:s', state: 'pinned' },
      ],
      undefined,
    ],
  ])('%s', (_, changes, expected) => {
    expect(firstIdentityWarning(applyIdentityChanges(new Map(), changes, OWN))).toEqual(expected);
  });

  it('keeps warnings across batches and drops only the users a batch clears', () => {
    let warnings: IdentityWarnings = new Map();
    warnings = applyIdentityChanges(warnings, [{ userId: '@b:s', state: 'pinViolation' }], OWN);
    warnings = applyIdentityChanges(warnings, [{ userId: '@c:s', state: 'verificationViolation' }], OWN);
    warnings = applyIdentityChanges(warnings, [{ userId: '@c:s', state: 'verified' }], OWN);
    expect([...warnings]).toEqual([['@b:s', 'reset']]);
    warnings = applyIdentityChanges(warnings, [], OWN);
    expect(firstIdentityWarning(warnings)).toEqual({ userId: '@b:s', kind: 'reset' });
  });
});
