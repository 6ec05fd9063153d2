// @vitest-environment jsdom
import { act, fireEvent, render, screen } from '@testing-library/react';
import { createStore, Provider } from 'jotai';
import { afterEach, describe, expect, it, vi } from 'vitest';

import '../i18n/i18n';
import type { WatchSubscription } from '../rpc/subscription';
import { EmojiVerificationModal } from './EmojiVerificationModal';
import { CLOSED_EMOJI_DIALOG, emojiDialogAtom, emojiVerificationRunner, type EmojiDialogState, type Flow, type VerificationStatus } from './emoji_runner';
import { computeSecurityStatus, gateCaseOf, type EncryptionStatus, type SecurityStatus } from './security_status';
import { followSecurityStatus, STATUS_RETRY_MS, type FollowedClient } from './status_follower';

afterEach(() => vi.useRealTimers());

const OWN = '@me:hs';

function watchHandle(): WatchSubscription {
  return { cancel: vi.fn() } as unknown as WatchSubscription;
}

interface FakeClientFacts {
  encryption: Partial<EncryptionStatus>;
  hasIdentity?: boolean;
  devices?: { isCurrent: boolean; crossSignedByOwner: boolean }[];
}

function fakeClient(facts: FakeClientFacts) {
  const listeners = { encryption: [] as ((value: unknown) => void)[], trust: [] as ((value: unknown) => void)[] };
  const client = {
    encryptionStatus: vi.fn(async () => ({ recovery: 'disabled', deviceVerified: false, backupEnabled: false, ...facts.encryption })),
    userTrust: vi.fn(async () => ({ hasIdentity: facts.hasIdentity ?? true, verified: false, verificationViolation: false })),
    devices: vi.fn(async () => facts.devices ?? []),
    watchEncryptionStatus: vi.fn((listener: (value: unknown) => void) => (listeners.encryption.push(listener), watchHandle())),
    watchTrustChanges: vi.fn((listener: (value: unknown) => void) => (listeners.trust.push(listener), watchHandle())),
  };
  return { client: client as unknown as FollowedClient & typeof client, listeners };
}

describe('the security status', () => {
  const other = { isCurrent: false, crossSignedByOwner: true };
  const current = { isCurrent: true, crossSignedByOwner: true };
  it.each<[string, FakeClientFacts, SecurityStatus | null]>([
    ['unknown while the recovery state is', { encryption: { recovery: 'unknown' } }, null],
    ['no identity, whatever recovery says', { encryption: { recovery: 'enabled' }, hasIdentity: false }, { status: 'no-identity', hasOtherVerifiedSession: false, hasRecoveryKey: false }],
    ['verified', { encryption: { recovery: 'incomplete', deviceVerified: true }, devices: [other] }, { status: 'verified', hasOtherVerifiedSession: false, hasRecoveryKey: true }],
    ['unverified, another cross-signed session', { encryption: {}, devices: [current, other] }, { status: 'unverified', hasOtherVerifiedSession: true, hasRecoveryKey: false }],
    ['unverified, only this session is cross-signed', { encryption: { recovery: 'enabled' }, devices: [current, { isCurrent: false, crossSignedByOwner: false }] }, { status: 'unverified', hasOtherVerifiedSession: false, hasRecoveryKey: true }],
  ])('%s', async (_, facts, expected) => {
    expect(await computeSecurityStatus(fakeClient(facts).client, OWN)).toEqual(expected);
  });

  it.each<[SecurityStatus['status'], boolean, boolean, boolean, ReturnType<typeof gateCaseOf>]>([
    ['checking', false, false, false, null],
    ['verified', false, false, false, null],
    ['no-identity', false, false, false, 'set-up'],
    ['unverified', false, false, false, 'no-way'],
    ['unverified', true, false, false, 'verify'],
    ['unverified', false, true, false, 'verify'],
    ['unverified', true, true, true, null],
    ['no-identity', false, false, true, null],
  ])('gate for %s (other session %s, key %s, skipped %s)', (status, hasOtherVerifiedSession, hasRecoveryKey, skipped, gate) => {
    expect(gateCaseOf({ status, hasOtherVerifiedSession, hasRecoveryKey }, skipped)).toBe(gate);
  });

  it('is asked again after a pause while unknown or failing, and on the own trust changes only', async () => {
    vi.useFakeTimers();
    const { client, listeners } = fakeClient({ encryption: { recovery: 'unknown' } });
    client.encryptionStatus.mockRejectedValueOnce(new Error('not yet'));
    const published: SecurityStatus[] = [];
    const follower = followSecurityStatus(client, OWN, (status) => published.push(status));
    await vi.advanceTimersByTimeAsync(0);
    expect(client.encryptionStatus).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(STATUS_RETRY_MS);
    expect(client.encryptionStatus).toHaveBeenCalledTimes(2);
    expect(published).toEqual([]);

    client.encryptionStatus.mockResolvedValue({ recovery: 'disabled', deviceVerified: true, backupEnabled: false, crossSigningComplete: true });
    await vi.advanceTimersByTimeAsync(STATUS_RETRY_MS);
    expect(published.map((status) => status.status)).toEqual(['verified']);

    listeners.trust[0](['@someone:hs']);
    await vi.advanceTimersByTimeAsync(0);
    expect(client.encryptionStatus).toHaveBeenCalledTimes(3);
    listeners.trust[0](['@someone:hs', OWN]);
    listeners.encryption[0]({});
    await vi.advanceTimersByTimeAsync(0);
    // Two changes during one computation ask for one more, not two.
    expect(client.encryptionStatus).toHaveBeenCalledTimes(5);

    follower.stop();
    await vi.advanceTimersByTimeAsync(STATUS_RETRY_MS * 2);
    expect(client.encryptionStatus).toHaveBeenCalledTimes(5);
  });
});

/** A flow whose watch events the test sends. */
function fakeFlow(isSelf = false) {
  let listener: ((status: VerificationStatus) => void) | null = null;
  const watch = watchHandle();
  const flow = {
    otherUserId: () => (isSelf ? OWN : '@them:hs'),
    isSelfVerification: () => isSelf,
    watch: vi.fn((onStatus: (status: VerificationStatus) => void) => ((listener = onStatus), watch)),
    accept: vi.fn(async () => null),
    startSas: vi.fn(async () => null),
    acceptSas: vi.fn(async () => null),
    confirm: vi.fn(async () => null),
    mismatch: vi.fn(() => new Promise(() => {})),
    cancel: vi.fn(async () => null),
  };
  return { flow: flow as unknown as Flow & typeof flow, watch, send: (status: VerificationStatus) => listener?.(status) };
}

const EMOJIS = [
  { symbol: '🐶', description: 'Dog' },
  { symbol: '🔑', description: 'Key' },
];

describe('the emoji runner', () => {
  function run() {
    const store = createStore();
    const fake = fakeFlow();
    const stop = emojiVerificationRunner(fake.flow, (change) => store.set(emojiDialogAtom, change));
    return { ...fake, stop, state: () => store.get(emojiDialogAtom), store };
  }

  it('starts or accepts the comparison once each, shows the emojis and the end', async () => {
    const runner = run();
    expect(runner.state()).toMatchObject({ open: true, phase: 'waiting', otherUserId: '@them:hs' });
    runner.send({ state: 'ready' });
    runner.send({ state: 'ready' });
    runner.send({ state: 'sasIncoming' });
    runner.send({ state: 'sasIncoming' });
    expect(runner.flow.startSas).toHaveBeenCalledTimes(1);
    expect(runner.flow.acceptSas).toHaveBeenCalledTimes(1);
    runner.send({ state: 'emojis', emojis: EMOJIS, decimals: [1, 2, 3] });
    expect(runner.state()).toMatchObject({ phase: 'comparing', emojis: EMOJIS });
    runner.send({ state: 'done' });
    runner.send({ state: 'cancelled', reason: 'late', byUs: false });
    expect(runner.state().phase).toBe('done');
  });

  it('on the side that accepted the request, waits for the other side to start', () => {
    const store = createStore();
    const fake = fakeFlow();
    emojiVerificationRunner(fake.flow, (change) => store.set(emojiDialogAtom, change), { startsComparison: false });
    fake.send({ state: 'ready' });
    expect(fake.flow.startSas).not.toHaveBeenCalled();
    fake.send({ state: 'sasIncoming' });
    expect(fake.flow.acceptSas).toHaveBeenCalledTimes(1);
  });

  it('ends cancelled with the reason, or when starting the comparison fails', async () => {
    const cancelled = run();
    cancelled.send({ state: 'cancelled', reason: 'The user cancelled the verification.', byUs: false });
    expect(cancelled.state()).toMatchObject({ phase: 'cancelled', reason: 'The user cancelled the verification.' });

    const failing = run();
    failing.flow.startSas.mockRejectedValueOnce(new Error('gone'));
    failing.send({ state: 'ready' });
    await vi.waitFor(() => expect(failing.state().phase).toBe('cancelled'));
  });

  it('once stopped, or once the dialog shows another flow, changes nothing', () => {
    const runner = run();
    runner.stop();
    expect(runner.watch.cancel).toHaveBeenCalled();
    runner.send({ state: 'emojis', emojis: EMOJIS, decimals: [] });
    expect(runner.state().phase).toBe('waiting');

    const replaced = run();
    const other: EmojiDialogState = { ...CLOSED_EMOJI_DIALOG, open: true, request: fakeFlow().flow };
    replaced.store.set(emojiDialogAtom, other);
    replaced.send({ state: 'done' });
    expect(replaced.store.get(emojiDialogAtom)).toBe(other);
  });
});

describe('the emoji dialog', () => {
  function showComparing(isSelf: boolean) {
    const store = createStore();
    const fake = fakeFlow(isSelf);
    emojiVerificationRunner(fake.flow, (change) => store.set(emojiDialogAtom, change));
    render(
      <Provider store={store}>
        <EmojiVerificationModal />
      </Provider>,
    );
    act(() => fake.send({ state: 'emojis', emojis: EMOJIS, decimals: [1, 2, 3] }));
    return { ...fake, store };
  }

  it("ends at once on \"They don't match\", without waiting for the core", () => {
    const shown = showComparing(false);
    expect(screen.getByText('Check that @them:hs sees the same emojis in the same order.')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: "They don't match" }));
    expect(shown.flow.mismatch).toHaveBeenCalled();
    expect(screen.getByText('Verification cancelled')).toBeTruthy();
  });

  it('after "They match" waits for the other side before it says verified', async () => {
    const shown = showComparing(true);
    fireEvent.click(screen.getByRole('button', { name: 'They match' }));
    expect(shown.flow.confirm).toHaveBeenCalled();
    expect(screen.getByText('Waiting for your other session...')).toBeTruthy();
    expect(screen.queryByText('Verification complete')).toBeNull();
    act(() => shown.send({ state: 'done' }));
    expect(screen.getByText('Both sessions are now verified.')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Done' }));
    expect(shown.store.get(emojiDialogAtom).open).toBe(false);
    expect(shown.flow.cancel).not.toHaveBeenCalled();
  });

  it('closed while comparing cancels the request', () => {
    const shown = showComparing(false);
    fireEvent.keyDown(screen.getByRole('dialog'), { key: 'Escape' });
    expect(shown.flow.cancel).toHaveBeenCalled();
    expect(shown.store.get(emojiDialogAtom).open).toBe(false);
  });
});
