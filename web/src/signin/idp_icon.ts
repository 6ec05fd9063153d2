/** The 96 × 96 thumbnail address of an identity provider's `mxc://` icon on the homeserver's
 * media endpoint; null for any other icon. */
export function identityProviderIconUrl(homeserverUrl: string, icon: string | null | undefined): string | null {
  const match = /^mxc:\/\/([^/]+)\/([^/?#]+)$/.exec(icon ?? '');
  if (!match) return null;
  const [, server, mediaId] = match;
  return `${homeserverUrl}/_matrix/media/v3/thumbnail/${encodeURIComponent(server)}/${encodeURIComponent(mediaId)}?width=96&height=96&method=crop&allow_redirect=false`;
}
