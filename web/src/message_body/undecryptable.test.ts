import { describe, expect, it } from 'vitest';

import { undecryptableText } from './placeholders';

// Every cause the crypto layer names, in a verified session, an unverified one, and before the
// session's state is known.
const CASES: [reason: string | null, verified: string, unverified: string, unknownYet: string][] = [
  ['unknown', 'timeline.decryptWaitingForKey', 'timeline.decryptUnverifiedSession', 'timeline.couldNotDecrypt'],
  ['withheldBySender', 'timeline.decryptWithheld', 'timeline.decryptWithheld', 'timeline.decryptWithheld'],
  [
    'withheldForUnverifiedOrInsecureDevice',
    'timeline.decryptUnverifiedSession',
    'timeline.decryptUnverifiedSession',
    'timeline.decryptUnverifiedSession',
  ],
  ['unsignedDevice', 'timeline.decryptUnverifiedSender', 'timeline.decryptUnverifiedSender', 'timeline.decryptUnverifiedSender'],
  ['unknownDevice', 'timeline.decryptUnverifiedSender', 'timeline.decryptUnverifiedSender', 'timeline.decryptUnverifiedSender'],
  ['verificationViolation', 'timeline.decryptSenderIdentityReset', 'timeline.decryptSenderIdentityReset', 'timeline.decryptSenderIdentityReset'],
  ['sentBeforeWeJoined', 'timeline.decryptBeforeJoined', 'timeline.decryptBeforeJoined', 'timeline.decryptBeforeJoined'],
  ['historicalMessageAndDeviceIsUnverified', 'timeline.decryptHistoryVerify', 'timeline.decryptHistoryVerify', 'timeline.decryptHistoryVerify'],
  ['historicalMessageAndBackupIsDisabled', 'timeline.decryptHistoryNoKey', 'timeline.decryptHistoryNoKey', 'timeline.decryptHistoryNoKey'],
  // A cause a newer crypto layer may add, and none at all, read as a plain failure.
  ['someFutureCause', 'timeline.couldNotDecrypt', 'timeline.couldNotDecrypt', 'timeline.couldNotDecrypt'],
  [null, 'timeline.couldNotDecrypt', 'timeline.couldNotDecrypt', 'timeline.couldNotDecrypt'],
];

describe('the undecryptable message text', () => {
  it.each(CASES)('for %s', (reason, verified, unverified, unknownYet) => {
    expect(undecryptableText(reason, true)).toBe(verified);
    expect(undecryptableText(reason, false)).toBe(unverified);
    expect(undecryptableText(reason, null)).toBe(unknownYet);
  });
});
