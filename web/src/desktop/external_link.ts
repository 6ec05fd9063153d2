import type { ShellTransport } from '../shell';

const EXTERNAL_SCHEMES = new Set(['http:', 'https:', 'mailto:']);

/** An address that belongs in the system browser: http, https or mailto once resolved against
 * the page's address. An address that cannot be parsed is not one. */
export function isExternalLink(address: string, base: string): boolean {
  try {
    return EXTERNAL_SCHEMES.has(new URL(address, base).protocol);
  } catch {
    return false;
  }
}

/** An external link whose origin is not the page's own. */
export function leavesThePage(address: string, base: string): boolean {
  if (!isExternalLink(address, base)) return false;
  return new URL(address, base).origin !== new URL(base).origin;
}

/** Opens the address in the system's default browser; resolves once the shell handed it on. */
export async function openExternal(shell: ShellTransport, address: string): Promise<void> {
  await shell.invoke('open_external', { url: address });
}
