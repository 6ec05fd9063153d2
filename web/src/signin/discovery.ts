import { initialCapabilities, type LoginCapabilities } from './login_capabilities';
import { serverFailureText } from './server_failure';
import type { SignInServices } from './sign_in_services';

const AUTH_METADATA_PATHS = [
  '/_matrix/client/v1/auth_metadata',
  '/_matrix/client/unstable/org.matrix.msc2965/auth_metadata',
];

type DiscoveryServices = Pick<SignInServices, 'connect' | 'discover' | 'registrationInfo' | 'fetch'>;

function errcodeOf(error: unknown): string | undefined {
  const errcode = (error as { errcode?: unknown } | null)?.errcode;
  return typeof errcode === 'string' ? errcode : undefined;
}

/** The account page of the server's authorisation service, from its metadata; none when no
 * metadata document names one. */
async function accountManagementUri(services: DiscoveryServices, baseUrl: string): Promise<string | undefined> {
  for (const path of AUTH_METADATA_PATHS) {
    try {
      const response = await services.fetch(baseUrl + path);
      if (!response.ok) continue;
      const metadata = (await response.json()) as { account_management_uri?: unknown } | null;
      if (typeof metadata?.account_management_uri === 'string') return metadata.account_management_uri;
    } catch {
      // Try the next document.
    }
  }
  return undefined;
}

/** Resolves the server and finds what it offers for signing in and registering. */
export async function discoverCapabilities(address: string, services: DiscoveryServices): Promise<LoginCapabilities> {
  let info;
  try {
    await services.connect();
    info = await services.discover(address);
  } catch (error) {
    console.warn('[auth] login flow discovery failed for', address, error);
    const code = (error as { code?: unknown } | null)?.code;
    return {
      ...initialCapabilities(address),
      discoveryStatus: code === 'wellKnownInvalid' ? 'wellKnownInvalid' : 'unreachable',
      failureReason: serverFailureText(error),
    };
  }
  const capabilities: LoginCapabilities = {
    ...initialCapabilities(address),
    resolvedBaseUrl: info.homeserverUrl,
    hasPasswordLogin: info.password === true,
    ssoProviders: Array.isArray(info.sso) ? info.sso : [],
    delegatedAuth: info.oauth === true,
    qrLogin: info.qrLogin === true,
  };
  const [registration, accountPage] = await Promise.all([
    services.registrationInfo(capabilities.resolvedBaseUrl).then(
      (result) => ({ result }),
      (error: unknown) => ({ error }),
    ),
    capabilities.delegatedAuth
      ? accountManagementUri(services, capabilities.resolvedBaseUrl)
      : Promise.resolve(undefined),
  ]);
  if ('result' in registration) {
    capabilities.registerStatus = registration.result?.enabled === true ? 'available' : 'disabled';
    capabilities.registerFlows = Array.isArray(registration.result?.flows) ? registration.result.flows : [];
  } else if (errcodeOf(registration.error) === 'M_LIMIT_EXCEEDED') {
    capabilities.registerStatus = 'rateLimited';
  } else {
    console.warn('[auth] register flow discovery failed for', capabilities.resolvedBaseUrl, registration.error);
  }
  if (accountPage) capabilities.accountManagementUri = accountPage;
  return capabilities;
}
