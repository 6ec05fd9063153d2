/** The hue and initial of an avatar without an image, from the first character of the name
 * ("?" for an empty name). */
export function avatarHue(name: string): number {
  const first = [...(name || '?')][0];
  return hueOf(first.codePointAt(0)!);
}

/** Spreads codes around the colour wheel by the golden angle. */
function hueOf(code: number): number {
  return Math.round((code * 137.508) % 360) % 360;
}

/** A person's hue from the whole user id: names often begin alike (or are the id itself, which
 * always begins with "@"), so only the full id tells two people apart. The id is hashed with
 * a full mix, as ids that differ in a character or two must land apart on the wheel too. */
export function userAvatarHue(userId: string): number {
  let code = 0x811c9dc5;
  for (const char of userId) code = Math.imul(code ^ char.codePointAt(0)!, 0x01000193);
  code = Math.imul(code ^ (code >>> 16), 0x85ebca6b);
  code = Math.imul(code ^ (code >>> 13), 0xc2b2ae35);
  // The top 24 bits of the mix, spread by the golden angle like a name's first character.
  return hueOf((code ^ (code >>> 16)) >>> 8);
}

export function avatarInitial(name: string): string {
  return [...(name || '?')][0].toUpperCase();
}

const discColour = (hue: number) => `hsl(${hue}, 60%, 42%)`;

export function avatarColour(name: string): string {
  return discColour(avatarHue(name));
}

/** The disc colour of a person's avatar, from their user id. */
export function userAvatarColour(userId: string): string {
  return discColour(userAvatarHue(userId));
}

/** The colour of a person's name: one of the theme's eight name colours, chosen by a hash of
 * the id's UTF-16 code units (kept as a signed 32-bit number), so an id has the same slot in
 * every theme and on every device. An empty id gets none. */
export function usernameColour(userId: string): string | undefined {
  if (!userId) return undefined;
  let hash = 0;
  for (let index = 0; index < userId.length; index++) hash = ((hash << 5) - hash + userId.charCodeAt(index)) | 0;
  return `var(--hv-color-username-c${(Math.abs(hash) % 8) + 1})`;
}
