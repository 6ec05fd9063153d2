// @vitest-environment jsdom
import { act, fireEvent, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import type { CoreHandler } from '../accounts/test_accounts';
import { renderApp } from '../app/test_app';
import { forgetLoadedValues } from '../settings/local_value';
import { DISCOVERY_QUIET_MS } from './use_discovery';

const SERVER_INFO = { homeserverUrl: 'https://hs.test', oauth: false, password: true, sso: [], qrLogin: false };

beforeEach(() => {
  vi.spyOn(console, 'error').mockImplementation(() => {});
  vi.spyOn(console, 'warn').mockImplementation(() => {});
});

afterEach(() => {
  vi.restoreAllMocks();
  localStorage.clear();
  forgetLoadedValues();
});

function coreError(fields: Record<string, string | undefined>): never {
  throw JSON.stringify(fields);
}

/** Goes on with the server that the address filled in, as the person would. */
async function continueWithServer() {
  fireEvent.click(await screen.findByRole('button', { name: 'Continue with this server' }));
}

/** The welcome screen for the homeserver "hs.test", once discovery has answered. */
async function welcome(overrides: Record<string, CoreHandler> = {}, flows: string[][] = [['m.login.dummy']]) {
  const app = renderApp('/welcome/hs.test', {
    'HalvorClient.discover': () => SERVER_INFO,
    'HalvorClient.registrationInfo': () => ({ enabled: true, flows }),
    ...overrides,
  });
  await continueWithServer();
  await waitFor(() => expect(app.core.callsTo('HalvorClient.discover')).toHaveLength(1));
  await waitFor(() => expect(document.querySelector('.hv-sign-in-status')).toBeNull());
  await screen.findByLabelText('Username');
  return app;
}

function type(label: string, value: string) {
  fireEvent.change(screen.getByLabelText(label), { target: { value } });
}

describe('a server named by the address, as a link names it', () => {
  it('fills the field and asks nothing of it until the person acts on the form', async () => {
    const app = renderApp('/welcome/elsewhere.test', {
      'HalvorClient.discover': () => SERVER_INFO,
      'HalvorClient.registrationInfo': () => ({ enabled: true, flows: [] }),
    });
    // The first view of this file loads the welcome screen's code chunk: on a busy machine that
    // takes longer than a view's own wait.
    await screen.findByText('A link filled in https://elsewhere.test. Nothing is sent to it until you continue.', {}, { timeout: 30_000 });
    expect((screen.getByLabelText('Server address') as HTMLInputElement).value).toBe('elsewhere.test');
    vi.useFakeTimers();
    await vi.advanceTimersByTimeAsync(DISCOVERY_QUIET_MS * 4);
    vi.useRealTimers();
    expect(app.core.callsTo('HalvorClient.discover')).toHaveLength(0);

    // Editing the address is acting on the form: the edited one is asked, the note goes.
    type('Server address', 'hs.test');
    await waitFor(() => expect(app.core.callsTo('HalvorClient.discover').map((call) => call.args)).toEqual([['https://hs.test']]));
    expect(screen.queryByRole('note')).toBeNull();
  });
});

describe('password sign-in', () => {
  it('signs in, keeps the secrets out of local storage and opens the signed-in view', async () => {
    const app = await welcome();
    expect(app.core.callsTo('HalvorClient.discover')[0].args).toEqual(['https://hs.test']);
    type('Username', 'alice');
    type('Password', 'correct horse');
    fireEvent.click(screen.getByRole('button', { name: 'Sign in' }));

    await screen.findByText('@alice:hs.test');
    expect(app.location()).toBe('/');
    expect(JSON.parse(localStorage.getItem('hv_last_server') ?? 'null')).toBe('https://hs.test');
    const [login] = app.core.callsTo('HalvorClient.loginPassword');
    expect(login.args.slice(0, 4)).toEqual(['https://hs.test', 'alice', 'correct horse', 'Halvorsine Desktop']);
    const store = login.args[4] as { location: string; passphrase: string };
    expect(app.core.callsTo('HalvorClient.restore')[0].args).toEqual([
      expect.objectContaining({ userId: '@alice:hs.test' }),
      store,
    ]);
    for (const secret of ['tok-alice', 'refresh-alice', store.passphrase, 'correct horse']) {
      expect(app.storage.dump()).not.toContain(secret);
      expect(localStorage.length === 0 || !Object.values(localStorage).join().includes(secret)).toBe(true);
    }
  });

  it('asks for both fields, then shows the core error and keeps what was typed', async () => {
    const app = await welcome({
      'HalvorClient.loginPassword': () =>
        coreError({ code: 'invalidCredentials', message: 'wrong username or password' }),
    });
    fireEvent.click(screen.getByRole('button', { name: 'Sign in' }));
    expect(await screen.findByText('Please fill in all fields.')).toBeTruthy();

    type('Username', 'alice');
    type('Password', 'nope');
    fireEvent.click(screen.getByRole('button', { name: 'Sign in' }));
    expect(await screen.findByText('wrong username or password')).toBeTruthy();
    expect((screen.getByLabelText('Username') as HTMLInputElement).value).toBe('alice');
    expect(app.deleteStore).toHaveBeenCalledTimes(1);
    expect(app.location()).toBe('/welcome/hs.test');
  });

  it('signs in through the provider the person picks, shows the wait, and can stop it', async () => {
    const attempts: { id: string | null; signal: AbortSignal; settle: (outcome: unknown) => void }[] = [];
    const ssoSignIn = vi.fn(
      (_server: string, id: string | null, signal: AbortSignal) =>
        new Promise<never>((_resolve, reject) => attempts.push({ id, signal, settle: reject })),
    );
    renderApp(
      '/welcome/hs.test',
      {
        'HalvorClient.discover': () => ({ ...SERVER_INFO, sso: [{ id: 'gitlab', name: 'GitLab', icon: null }] }),
        'HalvorClient.registrationInfo': () => ({ enabled: false, flows: [] }),
      },
      { ssoSignIn },
    );
    await continueWithServer();
    fireEvent.click(await screen.findByRole('button', { name: 'Continue with GitLab' }));
    expect(screen.getByText('or')).toBeTruthy();

    expect(ssoSignIn.mock.calls[0].slice(0, 2)).toEqual(['https://hs.test', 'gitlab']);
    expect((screen.getByRole('button', { name: 'Opening your browser...' }) as HTMLButtonElement).disabled).toBe(true);
    expect((screen.getByRole('button', { name: 'Sign in' }) as HTMLButtonElement).disabled).toBe(true);
    fireEvent.click(screen.getByRole('button', { name: 'Cancel' }));
    expect(attempts[0].signal.aborted).toBe(true);
    // The cancelled attempt's own end comes later and must not touch the form.
    fireEvent.click(screen.getByRole('button', { name: 'Continue with GitLab' }));
    await act(async () => attempts[0].settle(new Error('the sign-in was cancelled')));
    expect(screen.queryByRole('alert')).toBeNull();
    expect(screen.getByRole('button', { name: 'Opening your browser...' })).toBeTruthy();

    await act(async () => attempts[1].settle({ code: 'sdk', message: 'the redirect carries no login token' }));
    expect(await screen.findByRole('alert')).toHaveProperty('textContent', 'the redirect carries no login token');
    expect((screen.getByRole('button', { name: 'Continue with GitLab' }) as HTMLButtonElement).disabled).toBe(false);
  });

  it('signs in and signs up through the OAuth server, shows the wait, and can stop it', async () => {
    const attempts: { createAccount: boolean; signal: AbortSignal; settle: (outcome: unknown) => void }[] = [];
    const oauthSignIn = vi.fn(
      (_server: string, createAccount: boolean, signal: AbortSignal) =>
        new Promise<never>((_resolve, reject) => attempts.push({ createAccount, signal, settle: reject })),
    );
    renderApp(
      '/welcome/hs.test',
      {
        'HalvorClient.discover': () => ({ ...SERVER_INFO, oauth: true, password: false }),
        'HalvorClient.registrationInfo': () => ({ enabled: false, flows: [] }),
      },
      { oauthSignIn, fetch: async () => new Response('{}', { status: 404 }) },
    );
    await continueWithServer();
    fireEvent.click(await screen.findByRole('button', { name: 'Continue to sign in' }));
    expect(oauthSignIn.mock.calls[0].slice(0, 2)).toEqual(['https://hs.test', false]);
    expect((screen.getByRole('button', { name: 'Opening your browser...' }) as HTMLButtonElement).disabled).toBe(true);
    fireEvent.click(screen.getByRole('button', { name: 'Cancel' }));
    expect(attempts[0].signal.aborted).toBe(true);
    await act(async () => attempts[0].settle(new Error('the sign-in was cancelled')));
    expect(screen.queryByRole('alert')).toBeNull();

    fireEvent.click(screen.getByRole('button', { name: 'Continue to sign in' }));
    await act(async () => attempts[1].settle({ code: 'sdk', message: 'the authorization server refused the sign-in: access_denied' }));
    expect(await screen.findByRole('alert')).toHaveProperty(
      'textContent',
      'the authorization server refused the sign-in: access_denied',
    );
    expect((screen.getByRole('button', { name: 'Continue to sign in' }) as HTMLButtonElement).disabled).toBe(false);

    fireEvent.click(screen.getByRole('button', { name: 'Create account' }));
    fireEvent.click(await screen.findByRole('button', { name: 'Continue to create an account' }));
    expect(oauthSignIn.mock.calls[2].slice(0, 2)).toEqual(['https://hs.test', true]);
  });

  it('lets a password be tried when discovery fails, and says when a server offers nothing', async () => {
    const failed = await welcome({
      'HalvorClient.discover': () => coreError({ code: 'homeserver', message: 'unreachable' }),
    });
    expect(screen.getByRole('button', { name: 'Sign in' })).toBeTruthy();
    failed.view.unmount();
    const app = renderApp('/welcome/other.test', {
      'HalvorClient.discover': () => ({ ...SERVER_INFO, password: false }),
      'HalvorClient.registrationInfo': () => ({ enabled: false, flows: [] }),
    });
    await continueWithServer();
    expect(await app.view.findByText('This server offers no way of signing in that Halvorsine supports.')).toBeTruthy();
  });
});

describe('registration', () => {
  async function registerForm(overrides: Record<string, CoreHandler> = {}, flows?: string[][]) {
    const app = await welcome(overrides, flows);
    fireEvent.click(screen.getByRole('button', { name: 'Create account' }));
    await screen.findByRole('button', { name: 'Create account' });
    return app;
  }

  it('refuses a capital letter at once and asks the server about a valid name', async () => {
    const app = await registerForm({ 'HalvorClient.usernameAvailable': () => false });
    type('Username', 'Alice');
    expect(await screen.findByText('Use only lowercase letters, numbers and . _ = - / +')).toBeTruthy();
    type('Username', 'alice');
    expect(await screen.findByText('This username is already taken.', {}, { timeout: 2000 })).toBeTruthy();
    expect(app.core.callsTo('HalvorClient.usernameAvailable').map((call) => call.args)).toEqual([
      ['https://hs.test', 'alice'],
    ]);
  });

  it('stops before a flow it cannot complete and names the flows', async () => {
    const app = await registerForm({ 'HalvorClient.usernameAvailable': () => true }, [
      ['m.login.recaptcha', 'm.login.terms'],
    ]);
    type('Username', 'alice');
    type('Password', 'abcdefgh');
    expect(screen.getByText('Weak')).toBeTruthy();
    await screen.findByText('@alice:hs.test is available', {}, { timeout: 2000 });
    fireEvent.click(screen.getByRole('button', { name: 'Create account' }));
    expect(
      await screen.findByText(
        "This server asks for further steps to register (m.login.recaptcha -> m.login.terms), which Halvorsine can't do yet.",
      ),
    ).toBeTruthy();
    expect(app.core.callsTo('HalvorClient.register')).toHaveLength(0);
  });

  it.each([
    {
      error: { code: 'matrix', errcode: 'M_USER_IN_USE', message: 'User ID already taken.' },
      text: 'This username is already taken.',
    },
    {
      error: { code: 'sdk', message: 'not implemented: register' },
      text: "Registration failed: This isn't available in this version yet.",
    },
  ])('shows a failed registration as $text', async ({ error, text }) => {
    const app = await registerForm({
      'HalvorClient.usernameAvailable': () => true,
      'HalvorClient.register': () => coreError(error),
    });
    type('Username', 'alice');
    type('Password', 'Abcdefgh12');
    expect(screen.getByText('Strong')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Create account' }));
    expect(await screen.findByText(text)).toBeTruthy();
    expect(app.core.callsTo('HalvorClient.register')[0].args.slice(0, 5)).toEqual([
      'https://hs.test',
      'alice',
      'Abcdefgh12',
      'Halvorsine Desktop',
      null,
    ]);
    expect(app.deleteStore).toHaveBeenCalledTimes(1);
  });

  it('registers and signs the new account in', async () => {
    await registerForm({ 'HalvorClient.usernameAvailable': () => true });
    type('Username', 'bob');
    type('Password', 'Abcdefgh12');
    fireEvent.click(screen.getByRole('button', { name: 'Create account' }));
    expect(await screen.findByText('@bob:hs.test')).toBeTruthy();
  });
});

describe('password reset', () => {
  async function resetForm(overrides: Record<string, CoreHandler> = {}) {
    const app = await welcome(overrides);
    fireEvent.click(screen.getByRole('button', { name: 'Forgot password?' }));
    await screen.findByLabelText('Email address');
    return app;
  }

  it('sends the link, then sets the new password once the link was opened', async () => {
    let confirmed = false;
    const app = await resetForm({
      'HalvorClient.requestPasswordReset': () => 'sid-1',
      'HalvorClient.resetPassword': () =>
        confirmed ? null : coreError({ code: 'matrix', errcode: 'M_UNAUTHORIZED', message: 'no' }),
    });
    fireEvent.click(screen.getByRole('button', { name: 'Send link' }));
    expect(await screen.findByText('Please enter your email address.')).toBeTruthy();
    type('Email address', ' alice@example.org ');
    fireEvent.click(screen.getByRole('button', { name: 'Send link' }));
    expect(await screen.findByText('We sent you an email with a confirmation link.')).toBeTruthy();
    const [request] = app.core.callsTo('HalvorClient.requestPasswordReset');
    expect(request.args).toEqual([
      'https://hs.test',
      'alice@example.org',
      expect.stringMatching(/^[A-Za-z0-9]{32}$/),
      1,
    ]);
    expect((screen.getByRole('button', { name: 'Homeserver' }) as HTMLButtonElement).disabled).toBe(true);

    type('New password', 'Abcdef1!');
    type('Confirm password', 'Abcdef1?');
    fireEvent.click(screen.getByRole('button', { name: 'Reset password' }));
    expect(await screen.findByText("The passwords don't match.")).toBeTruthy();
    type('New password', 'abcdefgh');
    type('Confirm password', 'abcdefgh');
    fireEvent.click(screen.getByRole('button', { name: 'Reset password' }));
    expect(await screen.findByText('The password must meet every requirement.')).toBeTruthy();

    type('New password', 'Abcdef1!');
    type('Confirm password', 'Abcdef1!');
    fireEvent.click(screen.getByRole('button', { name: 'Reset password' }));
    expect(await screen.findByText('Please open the link in the email first.')).toBeTruthy();
    confirmed = true;
    fireEvent.click(screen.getByRole('button', { name: 'Reset password' }));
    expect(await screen.findByText('Your password has been reset. You can sign in now.')).toBeTruthy();
    const [reset] = app.core.callsTo('HalvorClient.resetPassword').slice(-1);
    expect(reset.args).toEqual(['https://hs.test', 'Abcdef1!', request.args[2], 'sid-1', true]);
  });

  it.each([
    {
      error: { code: 'matrix', errcode: 'M_UNRECOGNIZED', message: 'Unrecognized request' },
      text: "This server doesn't support resetting passwords by email.",
    },
    {
      error: { code: 'sdk', message: 'not implemented: requestPasswordReset' },
      text: "This isn't available in this version yet.",
    },
  ])('shows a refused link as $text', async ({ error, text }) => {
    await resetForm({ 'HalvorClient.requestPasswordReset': () => coreError(error) });
    type('Email address', 'alice@example.org');
    fireEvent.click(screen.getByRole('button', { name: 'Send link' }));
    expect(await screen.findByText(text)).toBeTruthy();
  });
});

describe('the welcome screen', () => {
  it('switches the language and keeps it', async () => {
    await welcome();
    fireEvent.click(screen.getByRole('button', { name: 'Display language' }));
    fireEvent.click(await screen.findByRole('option', { name: 'Deutsch' }));
    expect(await screen.findByText('Willkommen bei Halvorsine')).toBeTruthy();
    expect(localStorage.getItem('hv_language')).toBe('de');
    await act(async () => {
      const { setLanguage } = await import('../i18n/i18n');
      setLanguage('en');
    });
    await waitFor(() => expect(screen.getByText('Welcome to Halvorsine')).toBeTruthy());
  });

  it('says why a server failed, keeps the fields and what was typed', async () => {
    let answer: (() => void) | null = null;
    renderApp('/welcome/127.0.0.1:8008', {
      'HalvorClient.discover': () =>
        new Promise((_, reject) => {
          answer = () =>
            reject(JSON.stringify({ code: 'homeserver', message: 'https://127.0.0.1:8008 answers plain HTTP, not HTTPS' }));
        }),
    });
    // A server named by the address is only asked once the person continues with it.
    fireEvent.click(await screen.findByRole('button', { name: 'Continue with this server' }));
    await screen.findByText('Checking server...');
    type('Username', 'alice');
    type('Password', 'secret');
    await waitFor(() => expect(answer).not.toBeNull());
    act(() => answer?.());
    const alert = await screen.findByRole('alert');
    expect(alert.textContent).toContain("Couldn't reach this server.");
    expect(alert.textContent).toContain('This server speaks plain HTTP, not HTTPS. Type its address with http:// in front.');
    expect((screen.getByLabelText('Username') as HTMLInputElement).value).toBe('alice');
    expect((screen.getByLabelText('Password') as HTMLInputElement).value).toBe('secret');
  });

  it('offers the server last signed in to', async () => {
    localStorage.setItem('hv_last_server', JSON.stringify('http://127.0.0.1:8008'));
    const app = renderApp('/welcome', { 'HalvorClient.discover': () => SERVER_INFO });
    await waitFor(() => expect(app.core.callsTo('HalvorClient.discover')[0]?.args).toEqual(['http://127.0.0.1:8008']));
    expect((screen.getByLabelText('Server address') as HTMLInputElement).value).toBe('http://127.0.0.1:8008');
  });
});
