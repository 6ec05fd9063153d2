import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

import { mergedAnswers, PRESENCE_POLL_MS, PresencePoller, type PresenceInfo, type PresenceMaps } from './presence_polling';

const empty: PresenceMaps = { presence: new Map(), statusMessages: new Map() };

describe('merging presence answers', () => {
  it('normalises states, keeps non-empty status messages and drops emptied ones', () => {
    const first = mergedAnswers(
      empty,
      new Map<string, PresenceInfo>([
        ['@a:x', { state: 'online', statusMsg: 'Lunch' }],
        ['@b:x', { state: 'busy', statusMsg: null }],
        ['@c:x', { state: 'unavailable' }],
      ]),
    );
    expect([...first.presence]).toEqual([
      ['@a:x', 'online'],
      ['@b:x', 'offline'],
      ['@c:x', 'unavailable'],
    ]);
    expect([...first.statusMessages]).toEqual([['@a:x', 'Lunch']]);

    const second = mergedAnswers(first, new Map([['@a:x', { state: 'online', statusMsg: '' }]]));
    expect(second.statusMessages.has('@a:x')).toBe(false);
    expect(second.presence).toBe(first.presence);
  });

  it('answers the same maps when nothing changed, so views do not draw again', () => {
    const maps = mergedAnswers(empty, new Map([['@a:x', { state: 'online', statusMsg: 'Lunch' }]]));
    expect(mergedAnswers(maps, new Map([['@a:x', { state: 'online', statusMsg: 'Lunch' }]]))).toBe(maps);
  });
});

describe('the presence poller', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  function poller(ask: (userId: string) => Promise<PresenceInfo | null>) {
    const rounds: Array<Map<string, PresenceInfo>> = [];
    const made = new PresencePoller(ask, (answers) => rounds.push(new Map(answers)));
    return { made, rounds };
  }

  it('asks every user at once and then every minute; the same set does not start again', async () => {
    const ask = vi.fn(async (userId: string) => ({ state: userId === '@a:x' ? 'online' : 'offline' }));
    const { made, rounds } = poller(ask);
    made.setUsers(['@a:x', '@b:x']);
    await vi.advanceTimersByTimeAsync(0);
    expect(ask).toHaveBeenCalledTimes(2);
    expect(rounds).toHaveLength(1);

    made.setUsers(['@a:x', '@b:x']);
    await vi.advanceTimersByTimeAsync(PRESENCE_POLL_MS - 1);
    expect(ask).toHaveBeenCalledTimes(2);
    await vi.advanceTimersByTimeAsync(1);
    expect(ask).toHaveBeenCalledTimes(4);
    made.dispose();
    await vi.advanceTimersByTimeAsync(PRESENCE_POLL_MS * 3);
    expect(ask).toHaveBeenCalledTimes(4);
  });

  it('leaves a failing answer out, and drops a round whose set has changed since', async () => {
    let release: (info: PresenceInfo) => void = () => {};
    const ask = vi.fn((userId: string) => {
      if (userId === '@bad:x') return Promise.reject(new Error('M_FORBIDDEN'));
      if (userId === '@slow:x') return new Promise<PresenceInfo>((resolve) => (release = resolve));
      return Promise.resolve({ state: 'online' });
    });
    const { made, rounds } = poller(ask);
    made.setUsers(['@a:x', '@bad:x']);
    await vi.advanceTimersByTimeAsync(0);
    expect([...rounds[0].keys()]).toEqual(['@a:x']);

    made.setUsers(['@slow:x']);
    made.setUsers(['@a:x']);
    release({ state: 'online' });
    await vi.advanceTimersByTimeAsync(0);
    expect(rounds.map((round) => [...round.keys()])).toEqual([['@a:x'], ['@a:x']]);
    made.dispose();
  });
});
