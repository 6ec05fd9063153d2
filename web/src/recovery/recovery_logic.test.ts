import { describe, expect, it, vi } from 'vitest';

import type { EncryptionStatus, RecoveryClient } from './encryption_facts';
import { resetIdentityWithReauth, UiaCancelled, type PasswordFormAnswer, type ReauthDialog } from './identity_reset';
import { recoverWithKey } from './recover_with_key';
import { securitySetup, setUpRecovery, type SetupDeps } from './security_setup';
import { signOutLosesHistory } from './sign_out_risk';

const status = (change: Partial<EncryptionStatus> = {}): EncryptionStatus => ({
  recovery: 'enabled',
  deviceVerified: false,
  backupEnabled: false,
  crossSigningComplete: false,
  ...change,
});

/** A client whose methods are the given functions; calling any other fails the test. */
function clientWith(methods: Record<string, (...args: never[]) => unknown>): RecoveryClient {
  return new Proxy(methods, {
    get: (target, name: string) => target[name] ?? (() => Promise.reject(new Error(`unexpected call ${name}`))),
  }) as unknown as RecoveryClient;
}

const failure = (code: string, message = code) => ({ code, message });

describe('recovering with a key', () => {
  it.each([
    ['verified', async () => undefined, status({ deviceVerified: true }), 'verified'],
    ['backup only', async () => undefined, status({ backupEnabled: true }), 'backup-only'],
    ['nothing unlocked', async () => undefined, status(), 'nothing-stored'],
    ['a wrong key', async () => Promise.reject(failure('wrongRecoveryKey')), status(), 'invalid-key'],
    ['no secret storage', async () => Promise.reject(failure('sdk', 'no info')), status({ recovery: 'disabled' }), 'nothing-stored'],
  ])('reads %s', async (_name, recover, after, expected) => {
    const client = clientWith({ recover, encryptionStatus: async () => after });
    await expect(recoverWithKey(client, 'key')).resolves.toBe(expected);
  });

  it('waits for a session that holds the identity now to be reported verified, within a limit', async () => {
    let report: ((status: EncryptionStatus) => void) | null = null;
    const cancel = vi.fn();
    const client = clientWith({
      recover: async () => undefined,
      encryptionStatus: async () => status({ crossSigningComplete: true, backupEnabled: true }),
      watchEncryptionStatus: (listener: never) => {
        report = listener as (status: EncryptionStatus) => void;
        return { cancel };
      },
    });
    const result = recoverWithKey(client, 'key');
    await vi.waitFor(() => expect(report).not.toBeNull());
    report!(status({ crossSigningComplete: true }));
    report!(status({ crossSigningComplete: true, deviceVerified: true }));
    await expect(result).resolves.toBe('verified');
    expect(cancel).toHaveBeenCalledTimes(1);
    await expect(recoverWithKey(client, 'key', 10)).resolves.toBe('backup-only');
  });

  it('sends the key without the spaces and line break around it, and lets other failures through', async () => {
    const recover = vi.fn(async () => Promise.reject(failure('sdk', 'server down')));
    const client = clientWith({ recover, encryptionStatus: async () => status() });
    await expect(recoverWithKey(client, '  EsTc aBcD\n')).rejects.toEqual(failure('sdk', 'server down'));
    expect(recover).toHaveBeenCalledWith('EsTc aBcD');
  });
});

/** A dialog that answers the password form from a list and records what it was shown. */
function scriptedDialog(answers: PasswordFormAnswer[], approval: 'cancel' | 'retry' = 'retry') {
  const shown: (string | null)[] = [];
  const dialog: ReauthDialog & { closed: number; approvals: string[] } = {
    closed: 0,
    approvals: [],
    askPassword: async ({ errorKey }) => {
      shown.push(errorKey);
      return answers.shift() ?? { kind: 'cancel' };
    },
    askApproval: async (url) => {
      dialog.approvals.push(url);
      return approval;
    },
    signOnOutside: async () => {},
    close: () => dialog.closed++,
  };
  return { dialog, shown };
}

describe('the identity reset', () => {
  const challenge = { status: 'authRequired', session: 'S1', flows: [['m.login.password']], ssoUrl: null };

  it('asks for the password until the server takes it, saying when it was wrong', async () => {
    const sent: unknown[] = [];
    const client = clientWith({
      resetIdentityWithAuth: async (auth: never) => {
        sent.push(auth);
        if (auth === null) return challenge;
        if ((auth as { password: string }).password === 'wrong') throw failure('invalidCredentials');
        return { status: 'done' };
      },
    });
    const { dialog, shown } = scriptedDialog([
      { kind: 'password', password: 'wrong' },
      { kind: 'password', password: ' right ' },
    ]);
    await resetIdentityWithReauth(client, dialog);
    expect(sent).toEqual([null, { type: 'password', password: 'wrong' }, { type: 'password', password: ' right ' }]);
    expect(shown).toEqual([null, 'settings.sessions.incorrectPassword']);
    expect(dialog.closed).toBe(1);
  });

  it('ends with "UIA cancelled" when the person cancels the password form', async () => {
    const client = clientWith({ resetIdentityWithAuth: async () => challenge });
    const { dialog } = scriptedDialog([{ kind: 'cancel' }]);
    await expect(resetIdentityWithReauth(client, dialog)).rejects.toBeInstanceOf(UiaCancelled);
    expect(dialog.closed).toBe(1);
  });

  it('cancels a reset waiting for approval on the account page, and reports it as cancelled', async () => {
    let fail: (reason: unknown) => void = () => {};
    const cancelIdentityReset = vi.fn(async () => fail(failure('sdk', 'identity reset cancelled')));
    const client = clientWith({
      resetIdentityWithAuth: (_auth: never, onAddress: never) =>
        new Promise((_resolve, reject) => {
          fail = reject;
          (onAddress as (url: string) => void)('https://account.example/approve');
        }),
      cancelIdentityReset,
    });
    const { dialog } = scriptedDialog([], 'cancel');
    await expect(resetIdentityWithReauth(client, dialog)).rejects.toBeInstanceOf(UiaCancelled);
    expect(dialog.approvals).toEqual(['https://account.example/approve']);
    expect(cancelIdentityReset).toHaveBeenCalledTimes(1);
  });
});

function setupDeps(client: RecoveryClient, change: Partial<SetupDeps> = {}) {
  const events: string[] = [];
  const deps: SetupDeps = {
    client,
    ownUserId: '@a:hs',
    confirmOverwrite: async () => {
      events.push('confirm');
      return true;
    },
    resetIdentity: async () => {
      events.push('reset');
    },
    showRecoveryKey: (key, regenerating) => events.push(`show ${key} ${regenerating}`),
    refreshRecoveryMode: () => {},
    success: (key) => events.push(`success ${key}`),
    failure: (key, error) => events.push(`failure ${key} ${error}`),
    ...change,
  };
  return { deps, events };
}

describe('setting up encryption', () => {
  const existing = { encryptionStatus: async () => status({ recovery: 'disabled' }), userTrust: async () => ({ hasIdentity: true }) };

  it('asks before replacing an identity, resets it and shows the new key', async () => {
    const { deps, events } = setupDeps(clientWith({ ...existing, enableRecovery: async () => 'EsTc key' }));
    await expect(securitySetup(deps)).resolves.toBe('done');
    expect(events).toEqual(['confirm', 'reset', 'show EsTc key false', 'success settings.keyBackup.setupSuccess']);
  });

  it('stops when the identity could not be set up, without making a recovery key', async () => {
    const enableRecovery = vi.fn(async () => 'never');
    const { deps, events } = setupDeps(clientWith({ ...existing, enableRecovery }), {
      resetIdentity: async () => Promise.reject(failure('sdk', 'keys refused')),
    });
    await expect(securitySetup(deps)).resolves.toBe('failed');
    expect(events).toEqual(['confirm', 'failure settings.keyBackup.crossSigningFailed keys refused']);
    expect(enableRecovery).not.toHaveBeenCalled();
  });

  it('ends quietly when declined, and names a cancelled re-authentication', async () => {
    const declined = setupDeps(clientWith(existing), { confirmOverwrite: async () => false });
    await expect(securitySetup(declined.deps)).resolves.toBe('declined');
    expect(declined.events).toEqual([]);
    const cancelled = setupDeps(clientWith(existing), { resetIdentity: async () => Promise.reject(new UiaCancelled()) });
    await securitySetup(cancelled.deps);
    expect(cancelled.events).toEqual(['confirm', 'failure settings.keyBackup.setupFailed UIA cancelled']);
  });

  it('sets recovery up without a reset when this session holds the whole identity', async () => {
    const { deps, events } = setupDeps(
      clientWith({ encryptionStatus: async () => status({ recovery: 'disabled', crossSigningComplete: true }), enableRecovery: async () => '' }),
    );
    await expect(setUpRecovery(deps)).resolves.toBe('failed');
    expect(events).toEqual(['failure settings.keyBackup.setupFailed No recovery key was made.']);
  });
});

describe('the sign-out warning', () => {
  const device = (deviceId: string, isCurrent: boolean, crossSignedByOwner: boolean) => ({ deviceId, isCurrent, isVerified: crossSignedByOwner, crossSignedByOwner });

  it.each([
    ['recovery is set up', async () => status({ recovery: 'enabled' }), async () => [device('A', true, true)], false],
    ['recovery waits to be unlocked here', async () => status({ recovery: 'incomplete' }), async () => [], false],
    ['another verified session holds the keys', async () => status({ recovery: 'disabled' }), async () => [device('A', true, true), device('B', false, true)], false],
    ['only unverified sessions remain', async () => status({ recovery: 'disabled', backupEnabled: true }), async () => [device('A', true, true), device('B', false, false)], true],
    ['the device list cannot be read', async () => status({ recovery: 'unknown' }), async () => Promise.reject(failure('sdk')), true],
    ['the client cannot answer', async () => Promise.reject(failure('notSignedIn')), async () => [], false],
  ])('warns or not when %s', async (_name, encryptionStatus, devices, warns) => {
    await expect(signOutLosesHistory(clientWith({ encryptionStatus, devices }))).resolves.toBe(warns);
  });
});
