import { describe, expect, it } from 'vitest';

import { noteSyncState, type Connection } from './connection';

const replay = (states: (string | null)[]) =>
  states.reduce<Connection>((current, state) => noteSyncState(current, state), { syncState: null, reconnects: 0 });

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
});
