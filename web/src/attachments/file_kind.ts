/** How the tray names a file it shows no picture of. */

/** The text after the last "." of the name, unless the dot is its first character. */
export function fileExtension(name: string): string {
  const dot = name.lastIndexOf('.');
  return dot > 0 ? name.slice(dot + 1) : '';
}
