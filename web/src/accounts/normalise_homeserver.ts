/** The homeserver address for a typed text: trimmed, without trailing slashes, with "https://"
 * in front unless it names http or https already; blank gives the empty text. */
export function normaliseHomeserver(input: string): string {
  const trimmed = input.trim().replace(/\/+$/, '');
  if (trimmed === '') return '';
  return /^https?:\/\//.test(trimmed) ? trimmed : `https://${trimmed}`;
}
