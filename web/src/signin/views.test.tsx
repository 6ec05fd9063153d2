// @vitest-environment jsdom
import { fireEvent, render, screen } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';

import '../i18n/i18n';

import { LoginFormView, type LoginFormModel } from './LoginFormView';
import { RegisterFormView, type RegisterFormModel } from './RegisterFormView';
import { ResetPasswordFormView, type ResetFormModel } from './ResetPasswordFormView';
import type { ServerChoice } from './server_choice';

const server: ServerChoice = {
  choice: 'matrix.org',
  customAddress: '',
  setChoice: () => {},
  setCustomAddress: () => {},
  suggestions: ['matrix.org', 'envs.net', 'tchncs.de'],
  address: 'https://matrix.org',
  resolvedUrl: 'https://matrix-client.matrix.org',
  capabilities: null,
  loading: false,
  retry: () => {},
  held: false,
  continueWithServer: () => {},
};

function loginModel(change: Partial<LoginFormModel>): LoginFormModel {
  return {
    server,
    checking: false,
    serverProblem: null,
    showPasswordForm: false,
    username: '',
    password: '',
    setUsername: () => {},
    setPassword: () => {},
    busy: false,
    error: null,
    onSubmit: () => {},
    delegatedAuth: false,
    qrLogin: false,
    ssoButtons: [],
    noLoginMethod: false,
    onForgotPassword: () => {},
    onShowRegister: () => {},
    ...change,
  };
}

describe('the sign-in form view', () => {
  it('offers OAuth and QR sign-in as buttons that work once they have handlers', () => {
    const { rerender } = render(<LoginFormView model={loginModel({ delegatedAuth: true, qrLogin: true })} />);
    expect((screen.getByRole('button', { name: 'Continue to sign in' }) as HTMLButtonElement).disabled).toBe(true);
    expect((screen.getByRole('button', { name: 'Sign in with QR code' }) as HTMLButtonElement).disabled).toBe(true);
    expect(screen.queryByLabelText('Username')).toBeNull();
    const onOidcLogin = vi.fn();
    rerender(<LoginFormView model={loginModel({ delegatedAuth: true, onOidcLogin })} />);
    fireEvent.click(screen.getByRole('button', { name: 'Continue to sign in' }));
    expect(onOidcLogin).toHaveBeenCalled();
  });

  it('keeps the fields in place while the server is being checked', () => {
    render(<LoginFormView model={loginModel({ checking: true, showPasswordForm: true, username: 'ada' })} />);
    expect(screen.getByText('Checking server...')).toBeTruthy();
    expect((screen.getByLabelText('Username') as HTMLInputElement).value).toBe('ada');
  });

  it('says why the server cannot be used', () => {
    const serverProblem = { text: "Couldn't reach this server.", reason: 'answers plain HTTP, not HTTPS' };
    render(<LoginFormView model={loginModel({ serverProblem, showPasswordForm: true })} />);
    expect(screen.getByRole('alert').textContent).toBe("Couldn't reach this server.answers plain HTTP, not HTTPS");
    expect(screen.getByLabelText('Username')).toBeTruthy();
  });
});

describe('the registration form view', () => {
  it.each([
    ['rateLimited', 'Too many attempts. Please wait a moment and try again.'],
    ['unreachable', "Couldn't reach this server."],
    ['wellKnownInvalid', "This doesn't look like a Matrix server."],
    ['unavailable', "This server doesn't allow new accounts."],
  ] as const)('says %s', (status, text) => {
    const model: RegisterFormModel = {
      server,
      checking: false,
      showForm: false,
      username: '',
      password: '',
      setUsername: () => {},
      setPassword: () => {},
      usernameState: 'idle',
      userIdPreview: '@:matrix.org',
      passwordStrength: null,
      canSubmit: false,
      busy: false,
      error: null,
      onSubmit: () => {},
      delegatedAuth: false,
      ssoButtons: [],
      status,
      onShowLogin: () => {},
    };
    render(<RegisterFormView model={model} />);
    expect(screen.getByText(text)).toBeTruthy();
  });
});

describe('the reset form view', () => {
  it('sends a server that manages passwords itself to its account page', () => {
    const onOpenPortal = vi.fn();
    const model = {
      server,
      serverLocked: false,
      portal: 'https://account.example.org',
      onOpenPortal,
      step: 'email',
      email: '',
      setEmail: () => {},
      password: '',
      setPassword: () => {},
      confirmation: '',
      setConfirmation: () => {},
      requirements: { length: false, uppercase: false, lowercase: false, number: false, special: false },
      busy: false,
      error: null,
      notice: null,
      onSendCode: () => {},
      onComplete: () => {},
      onShowLogin: () => {},
    } satisfies ResetFormModel;
    render(<ResetPasswordFormView model={model} />);
    expect(screen.getByText('Your server manages passwords on its account page.')).toBeTruthy();
    expect(screen.queryByLabelText('Email address')).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'Open account page' }));
    expect(onOpenPortal).toHaveBeenCalled();
  });
});
