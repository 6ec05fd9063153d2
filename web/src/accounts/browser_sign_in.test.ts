import { describe, expect, it, vi } from 'vitest';

import { SignInCancelled, type BrowserTrip } from './browser_trip';
import { DEVICE_NAME } from './session_store';
import { makeTestAccounts, sessionFor, type CoreHandler } from './test_accounts';

const PORT = 40123;
const SSO_URL = 'https://hs.test/_matrix/client/v3/login/sso/redirect/oidc-corp?redirectUrl=x';
const RETURNED = `http://127.0.0.1:${PORT}/callback?loginToken=abc%2Bdef`;
const PENDING = 900;
const CLIENT_FORM = {
  $handle: PENDING + 1,
  $class: 'HalvorClient',
  props: { userId: '@carol:hs.test', session: sessionFor('carol') },
};

/** A browser that comes back when told to (or at once with `returned`). */
function fakeTrip(returned?: string) {
  let comeBack: (address: string) => void = () => {};
  let fail: (reason: unknown) => void = () => {};
  const trip = {
    listen: vi.fn(async () => PORT),
    open: vi.fn(async (_url: string) => {}),
    wait: vi.fn(
      (_port: number) =>
        new Promise<string>((resolve, reject) => {
          comeBack = resolve;
          fail = reject;
          if (returned) resolve(returned);
        }),
    ),
    cancel: vi.fn((_port: number) => {}),
  } satisfies BrowserTrip;
  return { trip, comeBack: (address: string) => comeBack(address), fail: (reason: unknown) => fail(reason) };
}

function setup(overrides: Record<string, CoreHandler> = {}) {
  const t = makeTestAccounts({
    'HalvorClient.startSsoLogin': () => ({ $handle: PENDING, $class: 'PendingLogin', props: { url: SSO_URL } }),
    'PendingLogin.finish': () => CLIENT_FORM,
    ...overrides,
  });
  const start = (store: Parameters<typeof t.proxies.HalvorClient.startSsoLogin>[1], redirect: string) =>
    t.proxies.HalvorClient.startSsoLogin('https://hs.test', store, redirect, 'oidc-corp');
  return { ...t, start };
}

const until = (check: () => boolean) => vi.waitFor(() => expect(check()).toBe(true));

describe('browser sign-in', () => {
  it('starts at the loopback address, opens the provider, finishes with the return and keeps the account', async () => {
    const t = setup();
    const { trip } = fakeTrip(RETURNED);
    const value = await t.sessionStore.browserSignIn(t.start, trip);

    const [started] = t.core.callsTo('HalvorClient.startSsoLogin');
    const store = started.args[1] as { location: string };
    expect(started.args.slice(2)).toEqual([`http://127.0.0.1:${PORT}/callback`, 'oidc-corp']);
    expect(trip.open).toHaveBeenCalledWith(SSO_URL);
    expect(trip.wait).toHaveBeenCalledWith(PORT);
    expect(t.core.callsTo('PendingLogin.finish')[0]).toMatchObject({ self: PENDING, args: [RETURNED, DEVICE_NAME] });
    expect(value).toMatchObject({ userId: '@carol:hs.test', store });
    expect(await t.registry.activeEntry()).toMatchObject({ session: sessionFor('carol'), store });
    expect(t.core.callsTo('PendingLogin.abort')).toHaveLength(0);
    expect(t.deleteStore).not.toHaveBeenCalled();
    await until(() => t.core.released.includes(PENDING) && t.core.released.includes(PENDING + 1));
  });

  // The return without a token is what the browser brings back from a provider's refusal; the
  // listener's time-out is a browser that never came back.
  it.each([
    ['an error redirect', { finishFails: true }, '{"code":"sdk","message":"the redirect carries no login token"}'],
    ['the listener timing out', { finishFails: false }, 'timed out'],
  ])('gives up on %s: the sign-in is abandoned, its store deleted, nothing kept', async (_name, how, failure) => {
    const t = setup({
      'PendingLogin.finish': () => {
        throw failure;
      },
    });
    const browser = fakeTrip(how.finishFails ? `http://127.0.0.1:${PORT}/callback?error=access_denied` : undefined);
    const signIn = t.sessionStore.browserSignIn(t.start, browser.trip);
    if (!how.finishFails) {
      await until(() => browser.trip.wait.mock.calls.length === 1);
      browser.fail(failure);
    }
    const error = await signIn.catch((e) => e);
    expect(how.finishFails ? error.message : error).toBe(
      how.finishFails ? 'the redirect carries no login token' : 'timed out',
    );
    expect(t.core.callsTo('PendingLogin.finish')).toHaveLength(how.finishFails ? 1 : 0);
    expect(t.core.callsTo('PendingLogin.abort')).toHaveLength(1);
    expect(browser.trip.cancel).toHaveBeenCalledWith(PORT);
    const location = (t.core.callsTo('HalvorClient.startSsoLogin')[0].args[1] as { location: string }).location;
    expect(t.deleteStore).toHaveBeenCalledWith(location);
    expect(await t.registry.load()).toEqual({ active: null, accounts: {} });
  });

  it('stops waiting on cancel, and a return from the browser afterwards finishes nothing', async () => {
    const t = setup();
    const browser = fakeTrip();
    const controller = new AbortController();
    const signIn = t.sessionStore.browserSignIn(t.start, browser.trip, controller.signal);
    await until(() => browser.trip.wait.mock.calls.length === 1);
    controller.abort();
    await expect(signIn).rejects.toBeInstanceOf(SignInCancelled);
    expect(t.core.callsTo('PendingLogin.abort')).toHaveLength(1);
    expect(t.deleteStore).toHaveBeenCalledTimes(1);

    browser.comeBack(RETURNED);
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(t.core.callsTo('PendingLogin.finish')).toHaveLength(0);
    expect(await t.registry.load()).toEqual({ active: null, accounts: {} });
  });

  it('ends on the server a sign-in that finished after it was cancelled', async () => {
    let finished: (form: unknown) => void = () => {};
    const t = setup({ 'PendingLogin.finish': () => new Promise((resolve) => (finished = resolve)) });
    const controller = new AbortController();
    const signIn = t.sessionStore.browserSignIn(t.start, fakeTrip(RETURNED).trip, controller.signal);
    await until(() => t.core.callsTo('PendingLogin.finish').length === 1);
    controller.abort();
    finished(CLIENT_FORM);
    await expect(signIn).rejects.toBeInstanceOf(SignInCancelled);
    expect(t.core.callsTo('HalvorClient.logout')[0].self).toBe(PENDING + 1);
    expect(t.deleteStore).toHaveBeenCalledTimes(1);
    expect(await t.registry.load()).toEqual({ active: null, accounts: {} });
  });
});
