/** The text keys of the bodies that stand in for a message: undecryptable ones by their
 * reason. */
const UNDECRYPTABLE = {
  withheldForUnverifiedOrInsecureDevice: 'timeline.decryptUnverifiedSession',
  withheldBySender: 'timeline.decryptWithheld',
  unsignedDevice: 'timeline.decryptUnverifiedSender',
  unknownDevice: 'timeline.decryptUnverifiedSender',
  verificationViolation: 'timeline.decryptSenderIdentityReset',
  sentBeforeWeJoined: 'timeline.decryptBeforeJoined',
  historicalMessageAndDeviceIsUnverified: 'timeline.decryptHistoryVerify',
  historicalMessageAndBackupIsDisabled: 'timeline.decryptHistoryNoKey',
} as const;

type UndecryptableKey = (typeof UNDECRYPTABLE)[keyof typeof UNDECRYPTABLE] | 'timeline.couldNotDecrypt' | 'timeline.decryptWaitingForKey';

/** The key of the text for an undecryptable message's reason. A reason the crypto layer could
 * not pin down means the key has not arrived yet in a verified session, and that the session
 * needs verifying to get keys in an unverified one; while this session's state is not known
 * (`sessionVerified` null) it says neither. */
export function undecryptableText(reason: string | null | undefined, sessionVerified: boolean | null): UndecryptableKey {
  if (!reason) return 'timeline.couldNotDecrypt';
  if (reason === 'unknown') {
    if (sessionVerified === null) return 'timeline.couldNotDecrypt';
    return sessionVerified ? 'timeline.decryptWaitingForKey' : 'timeline.decryptUnverifiedSession';
  }
  return (UNDECRYPTABLE as Record<string, UndecryptableKey>)[reason] ?? 'timeline.couldNotDecrypt';
}

const GEO = /^geo:(-?\d+(?:\.\d+)?),(-?\d+(?:\.\d+)?)(?:[;,].*)?$/;

/** The map address of a geo URI: the point with a marker at zoom 16; null when it does not
 * parse. */
export function openStreetMapUrl(geoUri: string): string | null {
  const match = GEO.exec(geoUri.trim());
  if (!match) return null;
  const [, lat, lon] = match;
  return `https://www.openstreetmap.org/?mlat=${lat}&mlon=${lon}#map=16/${lat}/${lon}`;
}
