/** The hue and initial of an avatar without an image, from the first character of the name
 * ("?" for an empty name). */
export function avatarHue(name: string): number {
  const first = [...(name || '?')][0];
  return Math.round((first.codePointAt(0)! * 137.508) % 360) % 360;
}

export function avatarInitial(name: string): string {
  return [...(name || '?')][0].toUpperCase();
}

export function avatarColour(name: string): string {
  return `hsl(${avatarHue(name)}, 60%, 42%)`;
}
