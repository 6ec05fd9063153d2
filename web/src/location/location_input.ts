/** Coordinates as typed into the location sharer, and the geo URI they make. */

export const DESCRIPTION_MAX = 200;

/** A decimal number as typed, or null when the text is not one. */
function parseCoordinate(text: string): number | null {
  const trimmed = text.trim();
  if (!/^[-+]?(\d+\.?\d*|\.\d+)$/.test(trimmed)) return null;
  const value = Number(trimmed);
  return Number.isFinite(value) ? value : null;
}

/** "geo:" with the latitude and longitude in their shortest form, or null when either is not
 * a number or out of range. */
export function geoUriOf(latitude: string, longitude: string): string | null {
  const lat = parseCoordinate(latitude);
  const lon = parseCoordinate(longitude);
  if (lat === null || lon === null) return null;
  if (lat < -90 || lat > 90 || lon < -180 || lon > 180) return null;
  return `geo:${lat},${lon}`;
}

/** The event content of a location sent as a reply, which the page builds itself. */
export function locationContent(geoUri: string, description: string | null, now: number): Record<string, unknown> {
  const location: Record<string, unknown> = { uri: geoUri };
  if (description) location.description = description;
  return {
    msgtype: 'm.location',
    body: description || geoUri,
    geo_uri: geoUri,
    'org.matrix.msc3488.location': location,
    'org.matrix.msc3488.asset': { type: 'm.self' },
    'org.matrix.msc3488.ts': now,
  };
}
