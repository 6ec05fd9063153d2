import { describe, expect, it } from 'vitest';

import { NO_CONNECTION, noteOffline, noteSyncState, type Connection } from './connection';

const replay = (steps: (string | null | 'found offline')[]) =>
  steps.reduce<Connection>((current, step) => (step === 'found offline' ? noteOffline(current) : noteSyncState(current, step)), NO_CONNECTION);

describe('the connection coming back', () => {
  it.each([
    ['the first start', [null, 'idle', 'running'], 0],
    ['a start without an idle state first', ['running'], 0],
    ['a return from offline', ['running', 'offline', 'running'], 1],
    ['a return from an error and a restart after termination', ['running', 'error', 'running', 'terminated', 'running'], 2],
    ['the same state reported by a second view', ['running', 'offline', 'offline', 'running', 'running'], 1],
  ])('%s', (_, states, reconnects) => {
    expect(replay(states).reconnects).toBe(reconnects);
  });

  it('stays offline for views opened later until the sync runs again', () => {
    const lost = replay(['running', 'offline', 'found offline']);
    expect(lost.offline).toBe(true);
    expect(noteSyncState(lost, 'error').offline).toBe(true);
    expect(noteSyncState(lost, 'running').offline).toBe(false);
  });
});
