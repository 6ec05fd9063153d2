/** The public homeservers the welcome screen suggests, the first preselected. A build may name
 * its own as a comma-separated list in `VITE_SUGGESTED_HOMESERVERS`. */
const DEFAULT_SERVERS = ['matrix.org', 'envs.net', 'tchncs.de'];

export function suggestedServers(
  configured: string | undefined = import.meta.env.VITE_SUGGESTED_HOMESERVERS,
): string[] {
  const listed = (configured ?? '')
    .split(',')
    .map((server) => server.trim())
    .filter(Boolean);
  return listed.length > 0 ? listed.slice(0, 3) : DEFAULT_SERVERS;
}

/** The value of the server choice that stands for a typed address. */
export const CUSTOM_SERVER = 'custom';
