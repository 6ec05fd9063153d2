export type DesktopPlatform = 'darwin' | 'win32' | 'linux';

export function platformOf(userAgent: string): DesktopPlatform {
  if (userAgent.includes('Mac')) return 'darwin';
  if (userAgent.includes('Win')) return 'win32';
  return 'linux';
}

/** The classes the document's root carries for the platform. */
export function platformClasses(userAgent: string): string[] {
  const classes = ['desktop'];
  if (userAgent.includes('Mac')) classes.push('desktop-darwin');
  if (userAgent.includes('Windows')) classes.push('desktop-other');
  return classes;
}

/** The shell draws no window frame except on Apple platforms, so the page brings its own
 * window buttons there. */
export function hasOwnWindowButtons(userAgent: string): boolean {
  return platformOf(userAgent) !== 'darwin';
}
