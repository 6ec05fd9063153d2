// @vitest-environment jsdom
import { act, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';

import type { CoreHandler } from '../accounts/test_accounts';
import { renderWithClient } from '../room_list/test_harness';
import type { EncryptionStatus } from './encryption_facts';
import { RecoveryDialogs } from './RecoveryDialogs';
import { RecoveryKeyModalView } from './RecoveryKeyModal';
import { UiaDialogView } from './UiaDialog';
import { useRecoveryActions, type RecoveryActions } from './use_recovery_actions';

const KEY = 'EsTc aBcD eFgH iJkL';

describe('the recovery key dialog', () => {
  it('unlocks its button once the file was saved, or once a save failed and the key was copied', async () => {
    const save = vi.fn().mockRejectedValueOnce(new Error('disk full')).mockResolvedValueOnce({ where: 'path', path: '/home/a/Downloads/halvorsine-recovery-key.txt' });
    const onClose = vi.fn();
    Object.assign(navigator, { clipboard: { writeText: vi.fn(async () => {}) } });
    render(<RecoveryKeyModalView shown={{ recoveryKey: KEY, isRegenerating: false }} onClose={onClose} save={save} />);
    const done = screen.getByRole('button', { name: "I've saved my key" }) as HTMLButtonElement;
    expect(done.disabled).toBe(true);
    fireEvent.click(screen.getByRole('button', { name: 'Save as file' }));
    await screen.findByText("Couldn't save the file: disk full");
    expect(done.disabled).toBe(true);
    // After a failed save the copied key lets the person go on: nobody is kept in the dialog.
    fireEvent.click(screen.getByRole('button', { name: 'Copy' }));
    await screen.findByRole('button', { name: 'Copied!' });
    expect(done.disabled).toBe(false);
    fireEvent.click(screen.getByRole('button', { name: 'Retry' }));
    await screen.findByText('Saved to /home/a/Downloads/halvorsine-recovery-key.txt');
    expect(save).toHaveBeenLastCalledWith(KEY);
    fireEvent.click(done);
    expect(onClose).toHaveBeenCalled();
    // The key never lands in the page's storage.
    expect(JSON.stringify({ ...localStorage })).not.toContain('aBcD');
  });
});

describe('the recovery key dialog, copied only', () => {
  it('stays locked when the key was copied but no save was tried', async () => {
    Object.assign(navigator, { clipboard: { writeText: vi.fn(async () => {}) } });
    render(<RecoveryKeyModalView shown={{ recoveryKey: KEY, isRegenerating: true }} onClose={() => {}} save={vi.fn()} />);
    fireEvent.click(screen.getByRole('button', { name: 'Copy' }));
    await screen.findByRole('button', { name: 'Copied!' });
    expect((screen.getByRole('button', { name: "I've saved my key" }) as HTMLButtonElement).disabled).toBe(true);
    screen.getByText('Your old recovery key no longer works.');
  });
});

describe('the re-authentication dialog', () => {
  it('answers cancel when its forms are closed, retry only from the approval form', async () => {
    const answers: unknown[] = [];
    const approval = render(<UiaDialogView state={{ form: 'approval', url: 'https://account.example', answer: (a) => answers.push(a) }} />);
    fireEvent.click(screen.getByRole('button', { name: 'Retry' }));
    fireEvent.keyDown(screen.getByRole('dialog'), { key: 'Escape' });
    approval.unmount();
    render(<UiaDialogView state={{ form: 'password', offerSso: true, errorKey: null, busy: false, answer: (a) => answers.push(a) }} />);
    const confirm = screen.getByRole('button', { name: 'Continue' }) as HTMLButtonElement;
    fireEvent.change(screen.getByLabelText('Password'), { target: { value: '   ' } });
    expect(confirm.disabled).toBe(true);
    fireEvent.click(screen.getByRole('button', { name: 'Continue with SSO' }));
    fireEvent.keyDown(screen.getByRole('dialog'), { key: 'Escape' });
    expect(answers).toEqual(['retry', 'cancel', { kind: 'sso' }, { kind: 'cancel' }]);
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
    await screen.findByText('This session is verified.');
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
