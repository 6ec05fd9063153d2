/** What a homeserver offers for signing in and registering, as discovery found it. */

export type RegisterStatus = 'available' | 'disabled' | 'rateLimited' | 'unavailable';
export type DiscoveryStatus = 'ok' | 'unreachable' | 'wellKnownInvalid';

export interface IdentityProvider {
  id: string;
  name: string;
  icon?: string | null;
}

export interface LoginCapabilities {
  resolvedBaseUrl: string;
  hasPasswordLogin: boolean;
  ssoProviders: IdentityProvider[];
  registerStatus: RegisterStatus;
  registerFlows: string[][];
  discoveryStatus: DiscoveryStatus;
  delegatedAuth: boolean;
  qrLogin: boolean;
  accountManagementUri?: string;
  /** Why discovery failed, as the core said it; absent when it did not fail. */
  failureReason?: string;
}

/** The core's answer to `discover`. */
export interface ServerInfo {
  homeserverUrl: string;
  oauth: boolean;
  password: boolean;
  sso: IdentityProvider[];
  qrLogin: boolean;
}

/** The core's answer to `registrationInfo`. */
export interface RegistrationInfo {
  enabled: boolean;
  flows: string[][];
}

export function initialCapabilities(address: string): LoginCapabilities {
  return {
    resolvedBaseUrl: address,
    hasPasswordLogin: false,
    ssoProviders: [],
    registerStatus: 'unavailable',
    registerFlows: [],
    discoveryStatus: 'ok',
    delegatedAuth: false,
    qrLogin: false,
  };
}
