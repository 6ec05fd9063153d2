/** The text keys of the bodies that stand in for a message: undecryptable ones by their
 * reason. */
const UNDECRYPTABLE = {
  withheldForUnverifiedOrInsecureDevice: 'message.utdVerifySession',
  withheldBySender: 'message.utdWithheld',
  unsignedDevice: 'message.utdUnverifiedDevice',
  unknownDevice: 'message.utdUnverifiedDevice',
  verificationViolation: 'message.utdIdentityReset',
  sentBeforeWeJoined: 'message.utdBeforeJoined',
  historicalMessageAndDeviceIsUnverified: 'message.utdHistoricalUnverified',
  historicalMessageAndBackupIsDisabled: 'message.utdHistoricalNoBackup',
} as const;

type UndecryptableKey = (typeof UNDECRYPTABLE)[keyof typeof UNDECRYPTABLE] | 'message.undecryptable' | 'message.utdWaiting';

/** The key of the text for an undecryptable message's reason. */
export function undecryptableText(reason: string | null | undefined, sessionVerified: boolean): UndecryptableKey {
  if (!reason) return 'message.undecryptable';
  if (reason === 'unknown') return sessionVerified ? 'message.utdWaiting' : 'message.utdVerifySession';
  return (UNDECRYPTABLE as Record<string, UndecryptableKey>)[reason] ?? 'message.undecryptable';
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
