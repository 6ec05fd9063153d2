import { describe, expect, it } from 'vitest';

import { normalisePresence, polledUsers } from './member_presence';

describe('member presence', () => {
  it.each([
    [{ state: 'online', statusMsg: 'Lunch' }, { presence: 'online', statusMsg: 'Lunch' }],
    [{ state: 'unavailable', statusMsg: '' }, { presence: 'unavailable' }],
    [{ state: 'busy', statusMsg: null }, { presence: 'offline' }],
    [null, {}],
  ])('reads %j as %j', (info, shown) => {
    expect(normalisePresence(info)).toEqual(shown);
  });

  it('polls each other user once, the first hundred', () => {
    const ids = ['@me:x', '@a:x', '@a:x', ...Array.from({ length: 150 }, (_, index) => `@u${index}:x`)];
    const polled = polledUsers(ids, '@me:x');
    expect(polled).toHaveLength(100);
    expect(polled.slice(0, 2)).toEqual(['@a:x', '@u0:x']);
    expect(polled).not.toContain('@me:x');
  });
});
