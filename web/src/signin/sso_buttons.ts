import { identityProviderIconUrl } from './idp_icon';
import type { LoginCapabilities } from './login_capabilities';
import type { SsoButton } from './IdentityProviderButtons';

/** One button per provider that has an id; a single generic one when none has. */
export function ssoButtons(capabilities: LoginCapabilities | null): SsoButton[] {
  if (!capabilities || capabilities.delegatedAuth) return [];
  const providers = capabilities.ssoProviders;
  const named = providers.filter((provider) => provider.id);
  if (named.length > 0) {
    return named.map((provider) => ({
      id: provider.id,
      name: provider.name,
      iconUrl: identityProviderIconUrl(capabilities.resolvedBaseUrl, provider.icon),
    }));
  }
  return providers.length > 0 ? [{ id: null, name: null, iconUrl: null }] : [];
}
