// @vitest-environment jsdom
import { act, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';

import type { CoreHandler } from '../accounts/test_accounts';
import { renderWithClient } from '../room_list/test_harness';
import type { EncryptionStatus } from './encryption_facts';
import { RecoveryDialogs } from './RecoveryDialogs';
import { RecoveryKeyModalView } from './RecoveryKeyModal';
import { useRecoveryActions, type RecoveryActions } from './use_recovery_actions';

const KEY = 'EsTc aBcD eFgH iJkL';

describe('the recovery key dialog', () => {
  it('unlocks its button only once the file was saved, with a retry after a failed save', async () => {
    const save = vi.fn().mockRejectedValueOnce(new Error('disk full')).mockResolvedValueOnce({ where: 'path', path: '/home/a/Downloads/halvorsine-recovery-key.txt' });
    const onClose = vi.fn();
    Object.assign(navigator, { clipboard: { writeText: vi.fn(async () => {}) } });
    render(<RecoveryKeyModalView shown={{ recoveryKey: KEY, isRegenerating: false }} onClose={onClose} save={save} />);
    const done = screen.getByRole('button', { name: "I've saved my key" });
    expect((done as HTMLButtonElement).disabled).toBe(true);
    fireEvent.click(screen.getByRole('button', { name: 'Copy' }));
    await screen.findByRole('button', { name: 'Copied!' });
    expect((done as HTMLButtonElement).disabled).toBe(true);
    fireEvent.click(screen.getByRole('button', { name: 'Save as file' }));
    await screen.findByText("Couldn't save the file: disk full");
    expect((done as HTMLButtonElement).disabled).toBe(true);
    fireEvent.click(screen.getByRole('button', { name: 'Retry' }));
    await screen.findByText('Saved to /home/a/Downloads/halvorsine-recovery-key.txt');
    expect(save).toHaveBeenLastCalledWith(KEY);
    fireEvent.click(done);
    expect(onClose).toHaveBeenCalled();
    // The key never lands in the page's storage.
    expect(JSON.stringify({ ...localStorage })).not.toContain('aBcD');
  });
});

/** Renders the dialogs with a button per operation. */
async function renderActions(overrides: Record<string, CoreHandler>) {
  let actions: RecoveryActions | null = null;
  function Probe() {
    actions = useRecoveryActions();
    return null;
  }
  const t = await renderWithClient(
    <>
      <Probe />
      <RecoveryDialogs />
    </>,
    { overrides },
  );
  return { ...t, actions: () => actions! };
}

const status = (change: Partial<EncryptionStatus> = {}): EncryptionStatus => ({
  recovery: 'disabled',
  deviceVerified: false,
  backupEnabled: false,
  crossSigningComplete: false,
  ...change,
});

describe('the recovery operations', () => {
  it('keep a wrong key in the field and say so, then unlock with the key pasted with a line break', async () => {
    let unlocked = false;
    const t = await renderActions({
      'HalvorClient.recover': (call) => {
        if (call.args[0] !== KEY) throw { code: 'wrongRecoveryKey', message: 'the recovery key or passphrase is wrong' };
        unlocked = true;
        return null;
      },
      'HalvorClient.encryptionStatus': () => status({ recovery: unlocked ? 'enabled' : 'incomplete', deviceVerified: unlocked }),
    });
    let result: Promise<unknown> = Promise.resolve();
    act(() => {
      result = t.actions().verifyWithRecoveryKey();
    });
    const field = await screen.findByRole('textbox', { name: 'Enter your recovery key' });
    fireEvent.change(field, { target: { value: 'EsTc wrong' } });
    fireEvent.click(screen.getByRole('button', { name: 'Unlock' }));
    await screen.findByText('That recovery key is wrong. Check it and try again.');
    expect((field as HTMLTextAreaElement).value).toBe('EsTc wrong');
    fireEvent.change(field, { target: { value: `  ${KEY}\n` } });
    fireEvent.click(screen.getByRole('button', { name: 'Unlock' }));
    await expect(result).resolves.toBe('verified');
    await screen.findByText('This session is verified');
    expect(screen.queryByRole('textbox', { name: 'Enter your recovery key' })).toBeNull();
  });

  it('warn before signing out the last session without recovery, and sign out when asked to anyway', async () => {
    const t = await renderActions({
      'HalvorClient.encryptionStatus': () => status({ backupEnabled: true }),
      'HalvorClient.devices': () => [{ deviceId: 'DEV', isCurrent: true, isVerified: true, crossSignedByOwner: true }],
    });
    act(() => void t.actions().signOut());
    await screen.findByText('Keep your encrypted history?');
    expect(t.core.callsTo('HalvorClient.logout')).toHaveLength(0);
    fireEvent.click(screen.getByRole('button', { name: 'Sign out anyway' }));
    await waitFor(() => expect(t.core.callsTo('HalvorClient.logout')).toHaveLength(1));
  });

  it('set up recovery from the warning through the password prompt to the new key, staying signed in', async () => {
    const t = await renderActions({
      'HalvorClient.encryptionStatus': () => status(),
      'HalvorClient.userTrust': () => ({ hasIdentity: true }),
      'HalvorClient.devices': () => [],
      'HalvorClient.resetIdentityWithAuth': (call) =>
        call.args[0] === null ? { status: 'authRequired', session: 'S1', flows: [['m.login.password']], ssoUrl: null } : { status: 'done' },
      'HalvorClient.enableRecovery': () => KEY,
    });
    act(() => void t.actions().signOut());
    fireEvent.click(await screen.findByRole('button', { name: 'Set up recovery' }));
    fireEvent.click(await screen.findByRole('button', { name: 'Confirm' }));
    fireEvent.change(await screen.findByLabelText('Password'), { target: { value: 'secret' } });
    fireEvent.click(screen.getByRole('button', { name: 'Continue' }));
    await screen.findByText(KEY);
    expect(t.core.callsTo('HalvorClient.resetIdentityWithAuth')[1].args[0]).toEqual({ type: 'password', password: 'secret' });
    expect(t.core.callsTo('HalvorClient.logout')).toHaveLength(0);
  });
});
