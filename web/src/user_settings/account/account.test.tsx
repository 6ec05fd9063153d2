// @vitest-environment jsdom
import { fireEvent, screen, waitFor } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';

import { renderWithClient } from '../../room_list/test_harness';
import { forgetLoadedValues } from '../../settings/local_value';
import {
  expiryDelay,
  expiryFor,
  initialClearAfter,
  LONGEST_TIMER_MS,
  normaliseStatus,
  statusFromField,
  statusFromStored,
} from './custom_status';
import { PasswordSection } from './PasswordSection';
import { ReauthFlow, SSO_POPUP_CLOSED, UnsupportedAuthMethod, type UiaAuth, type UiaOutcome } from './reauthentication';
import { StatusSection } from './StatusSection';
import { useOwnCustomStatus } from './use_custom_status';

const challenge = (flows: string[][], ssoUrl: string | null = null): UiaOutcome => ({
  status: 'authRequired',
  session: 'S1',
  flows,
  ssoUrl,
});

describe('the custom status', () => {
  it('counts only a non-blank text, cut to 128 characters, until it runs out', () => {
    const now = 1_000_000;
    expect(statusFromField({ text: 'x'.repeat(300) }, now)).toEqual({ text: 'x'.repeat(128), expiresAt: null });
    expect(statusFromField({ text: '   ' }, now)).toBeNull();
    expect(statusFromField({ text: 7 }, now)).toBeNull();
    expect(statusFromField({ text: 'lunch', expires_at: now }, now)).toBeNull();
    expect(statusFromField({ text: 'lunch', expires_at: now + 1 }, now)).toEqual({ text: 'lunch', expiresAt: now + 1 });
    expect(statusFromStored({ text: 'lunch', expiresAt: 'soon' }, now)).toEqual({ text: 'lunch', expiresAt: null });
    expect(normaliseStatus('   ', null)).toBeNull();
    expect(normaliseStatus('  away  ', 5)).toEqual({ text: 'away', expiresAt: 5 });
  });

  it('clears "Today" at the last millisecond of the local day, also a millisecond before it', () => {
    const late = new Date(2026, 11, 18, 23, 59, 59, 998).getTime();
    const end = expiryFor('today', late)!;
    expect(end - late).toBe(1);
    expect(statusFromStored({ text: 'x', expiresAt: end }, late)).not.toBeNull();
    expect(statusFromStored({ text: 'x', expiresAt: end }, late + 1)).toBeNull();
    expect(expiryFor('minutes30', late)).toBe(late + 1_800_000);
    expect(expiryFor('never', late)).toBeNull();
    expect(initialClearAfter(null)).toBe('today');
    expect(initialClearAfter({ text: 'x', expiresAt: null })).toBe('never');
    expect(expiryDelay(late + 40 * 86_400_000, late)).toBe(LONGEST_TIMER_MS);
  });
});

describe('re-authentication', () => {
  it('refuses a challenge it cannot answer, such as e-mail only', async () => {
    const flow = new ReauthFlow(async () => {});
    await expect(flow.run(async () => challenge([['m.login.email.identity']]))).rejects.toBeInstanceOf(UnsupportedAuthMethod);
    expect(flow.panel()).toBeNull();
  });

  it('keeps the panel after a wrong password, closes it on another failure', async () => {
    const answers: (UiaAuth | null)[] = [];
    let refuse: unknown = { code: 'invalidCredentials', message: 'no' };
    const flow = new ReauthFlow(async () => {});
    const done = flow.run(async (auth) => {
      answers.push(auth);
      if (!auth) return challenge([['m.login.password']]);
      throw refuse;
    });
    await waitFor(() => expect(flow.panel()?.methods).toEqual({ password: true, sso: false }));
    await flow.answerPassword('wrong');
    expect(flow.panel()?.failure).toBe('incorrectPassword');
    expect(answers[1]).toEqual({ type: 'password', password: 'wrong', session: 'S1' });
    refuse = { code: 'sdk', message: 'gone' };
    await flow.answerPassword('again');
    await expect(done).rejects.toEqual({ code: 'sdk', message: 'gone' });
    expect(flow.panel()).toBeNull();
  });

  it('answers single sign-on once the window is back, and says so when it was not finished', async () => {
    const opened: string[] = [];
    const flow = new ReauthFlow(async (url) => {
      opened.push(url);
      queueMicrotask(() => window.dispatchEvent(new Event('focus')));
    });
    let finished = false;
    const done = flow.run(async (auth) => (auth && finished ? { status: 'done' } : challenge([['m.login.sso']], 'https://hs/fallback')));
    await waitFor(() => expect(flow.panel()?.methods.sso).toBe(true));
    await flow.answerSso();
    expect(opened).toEqual(['https://hs/fallback']);
    expect(flow.panel()?.failure).toBe(SSO_POPUP_CLOSED);
    finished = true;
    await flow.answerSso();
    await expect(done).resolves.toBe('done');
  });
});

describe('the account sections', () => {
  it('never sends a password shorter than 8 characters, nor one that differs from its confirmation', async () => {
    const change = vi.fn(() => ({ status: 'done' }));
    await renderWithClient(<PasswordSection />, { overrides: { 'HalvorClient.changePasswordWithAuth': change } });
    const [password, confirmation] = screen.getAllByLabelText(/password/i);
    fireEvent.change(password, { target: { value: '1234567' } });
    fireEvent.change(confirmation, { target: { value: '1234567' } });
    fireEvent.click(screen.getByRole('button', { name: 'Change Password' }));
    await screen.findByText('Password must be at least 8 characters');
    fireEvent.change(confirmation, { target: { value: '12345678' } });
    fireEvent.change(password, { target: { value: '1234567x' } });
    fireEvent.click(screen.getByRole('button', { name: 'Change Password' }));
    await screen.findByText('Passwords do not match');
    expect(change).not.toHaveBeenCalled();
    fireEvent.change(password, { target: { value: '12345678' } });
    fireEvent.click(screen.getByRole('button', { name: 'Change Password' }));
    await screen.findByText('Password changed successfully');
    expect(change).toHaveBeenCalledTimes(1);
  });

  it('shows the unsupported-method text for a server that asks for an e-mail only', async () => {
    await renderWithClient(<PasswordSection />, {
      overrides: { 'HalvorClient.changePasswordWithAuth': () => challenge([['m.login.email.identity']]) },
    });
    const [password, confirmation] = screen.getAllByLabelText(/password/i);
    fireEvent.change(password, { target: { value: 'long enough' } });
    fireEvent.change(confirmation, { target: { value: 'long enough' } });
    fireEvent.click(screen.getByRole('button', { name: 'Change Password' }));
    await screen.findByText('Your homeserver does not support this authentication method.');
  });

  it('clears the status and deletes the field when the new text is blank', async () => {
    forgetLoadedValues();
    function Probe() {
      const own = useOwnCustomStatus();
      return (
        <>
          <StatusSection />
          <button onClick={() => void own.set('lunch', null)}>set</button>
          <button onClick={() => void own.set('   ', null)}>blank</button>
        </>
      );
    }
    const t = await renderWithClient(<Probe />, {
      overrides: {
        'HalvorClient.serverFeatures': () => ({ versions: ['v1.16'], unstableFeatures: [] }),
        'HalvorClient.canSetProfileField': () => true,
      },
    });
    await waitFor(() => expect(t.core.callsTo('HalvorClient.canSetProfileField')).toHaveLength(1));
    fireEvent.click(screen.getByRole('button', { name: 'set' }));
    await screen.findByText('lunch');
    await waitFor(() => expect(t.core.callsTo('HalvorClient.setProfileField')).toHaveLength(1));
    expect(t.core.callsTo('HalvorClient.setProfileField')[0].args).toEqual(['org.halvorsine.status', { text: 'lunch' }]);
    fireEvent.click(screen.getByRole('button', { name: 'blank' }));
    await screen.findByText('None set');
    await waitFor(() => expect(t.core.callsTo('HalvorClient.deleteProfileField')).toHaveLength(1));
    expect(t.core.callsTo('HalvorClient.deleteProfileField')[0].args).toEqual(['org.halvorsine.status']);
  });
});
