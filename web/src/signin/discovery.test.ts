// @vitest-environment jsdom
import { act, renderHook } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';

import { RpcError } from '../rpc/rpc_error';
import { discoverCapabilities } from './discovery';
import type { RegistrationInfo, ServerInfo } from './login_capabilities';
import type { SignInServices } from './sign_in_services';
import { DISCOVERY_QUIET_MS, useDiscovery } from './use_discovery';

afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

const SERVER: ServerInfo = {
  homeserverUrl: 'https://matrix.hs.test',
  oauth: false,
  password: true,
  sso: [],
  qrLogin: false,
};

function services(overrides: Partial<SignInServices> = {}): SignInServices {
  const fail = () => Promise.reject(new Error('not used'));
  return {
    connect: async () => null,
    discover: async () => SERVER,
    registrationInfo: async (): Promise<RegistrationInfo> => ({ enabled: true, flows: [['m.login.dummy']] }),
    usernameAvailable: fail,
    requestPasswordReset: fail,
    resetPassword: fail,
    passwordSignIn: fail,
    registerAccount: fail,
    ssoSignIn: fail,
    oauthSignIn: fail,
    fetch: async () => new Response('{}', { status: 404 }),
    openExternal: async () => {},
    ...overrides,
  };
}

describe('discovery', () => {
  it('reads the server and its registration', async () => {
    const registrationInfo = vi.fn(async () => ({ enabled: true, flows: [['m.login.dummy']] }));
    expect(await discoverCapabilities('https://hs.test', services({ registrationInfo }))).toEqual({
      resolvedBaseUrl: 'https://matrix.hs.test',
      hasPasswordLogin: true,
      ssoProviders: [],
      registerStatus: 'available',
      registerFlows: [['m.login.dummy']],
      discoveryStatus: 'ok',
      delegatedAuth: false,
      qrLogin: false,
    });
    expect(registrationInfo).toHaveBeenCalledWith('https://matrix.hs.test');
  });

  it.each([
    { code: 'wellKnownInvalid', status: 'wellKnownInvalid' },
    { code: 'homeserver', status: 'unreachable' },
    { code: 'sdk', status: 'unreachable' },
  ])('reads a $code failure as $status', async ({ code, status }) => {
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    const discover = () => Promise.reject(new RpcError('nope', { code }));
    const found = await discoverCapabilities('https://hs.test', services({ discover }));
    expect(found).toMatchObject({
      resolvedBaseUrl: 'https://hs.test',
      discoveryStatus: status,
      registerStatus: 'unavailable',
    });
  });

  it.each([
    { answer: () => Promise.resolve({ enabled: false, flows: [] }), status: 'disabled' },
    {
      answer: () => Promise.reject(new RpcError('slow down', { code: 'matrix', errcode: 'M_LIMIT_EXCEEDED' })),
      status: 'rateLimited',
    },
    {
      answer: () => Promise.reject(new RpcError('not implemented: registrationInfo', { code: 'sdk' })),
      status: 'unavailable',
    },
  ])('gives registration $status', async ({ answer, status }) => {
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    const found = await discoverCapabilities('https://hs.test', services({ registrationInfo: answer }));
    expect(found.registerStatus).toBe(status);
  });

  it('finds the account page of an OAuth server in the first metadata document that names one', async () => {
    const fetch = vi.fn(async (url: string) =>
      url.endsWith('/_matrix/client/v1/auth_metadata')
        ? new Response('gone', { status: 404 })
        : new Response(JSON.stringify({ account_management_uri: 'https://auth.hs.test/account' })),
    );
    const found = await discoverCapabilities(
      'https://hs.test',
      services({ discover: async () => ({ ...SERVER, oauth: true, qrLogin: true }), fetch }),
    );
    expect(found).toMatchObject({
      delegatedAuth: true,
      qrLogin: true,
      accountManagementUri: 'https://auth.hs.test/account',
    });
    expect(fetch.mock.calls.map(([url]) => url)).toEqual([
      'https://matrix.hs.test/_matrix/client/v1/auth_metadata',
      'https://matrix.hs.test/_matrix/client/unstable/org.matrix.msc2965/auth_metadata',
    ]);
  });

  it('shows only the newest address after a quiet period, and retries only a failed address', async () => {
    vi.useFakeTimers();
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    const pending = new Map<string, (info: ServerInfo) => void>();
    const discover = vi.fn(
      (address: string) =>
        new Promise<ServerInfo>((resolve, reject) => {
          if (address.includes('broken')) reject(new RpcError('down', { code: 'homeserver' }));
          else pending.set(address, resolve);
        }),
    );
    const stable = services({ discover });
    const { result, rerender } = renderHook(({ address }) => useDiscovery(address, stable), {
      initialProps: { address: 'https://old.test' },
    });
    await act(() => vi.advanceTimersByTimeAsync(DISCOVERY_QUIET_MS));
    expect(result.current.loading).toBe(true);

    rerender({ address: 'https://new.test' });
    await act(() => vi.advanceTimersByTimeAsync(DISCOVERY_QUIET_MS));
    await act(async () => {
      pending.get('https://new.test')!({ ...SERVER, homeserverUrl: 'https://new.test' });
      pending.get('https://old.test')!({ ...SERVER, homeserverUrl: 'https://old.test' });
    });
    expect(result.current.capabilities?.resolvedBaseUrl).toBe('https://new.test');
    expect(result.current.loading).toBe(false);

    // What the previous server answered stops counting the moment the address changes.
    rerender({ address: 'https://next.test' });
    expect(result.current).toMatchObject({ capabilities: null, loading: true });

    await act(async () => result.current.retry());
    expect(discover).toHaveBeenCalledTimes(2);
    rerender({ address: 'https://broken.test' });
    await act(() => vi.advanceTimersByTimeAsync(DISCOVERY_QUIET_MS));
    expect(result.current.capabilities?.discoveryStatus).toBe('unreachable');
    await act(async () => result.current.retry());
    expect(discover).toHaveBeenCalledTimes(4);
  });
});
