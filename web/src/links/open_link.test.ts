// @vitest-environment jsdom
import { describe, expect, it, vi } from 'vitest';

import type { RoomSummary } from '../spaces/records';
import { testRoom } from '../spaces/test_fixtures';
import { openLink, type LinkContext } from './open_link';
import { parsePermalinkUrl, type PermalinkTarget } from './permalink';

const room = (id: string, extra: Partial<RoomSummary> = {}) => testRoom(id, { name: id, ...extra });

function context(answers: Partial<LinkContext> = {}, consent = true) {
  const asked: unknown[] = [];
  const made: LinkContext = {
    ownUserId: '@me:s.org',
    rooms: [
      room('!joined:s.org', { canonicalAlias: '#lobby:s.org' }),
      room('!dm:s.org', { isDirect: true, dmUserId: '@friend:s.org' }),
      room('!invdm:s.org', { isDirect: true, isInvite: true, dmUserId: '@stranger:s.org' }),
      room('!invited:s.org', { isInvite: true, name: 'Secret club' }),
    ],
    spaces: [{ id: '!space:s.org', name: 'Space', memberCount: 1 }],
    resolveAlias: vi.fn(async () => {
      throw new Error('not found');
    }),
    join: vi.fn(async (id: string) => (id.startsWith('#') ? '!fromalias:s.org' : id)),
    roomDetails: vi.fn(async () => ({})),
    startDm: vi.fn(async () => '!newdm:s.org'),
    confirm: vi.fn(async (question) => {
      asked.push(question);
      return consent;
    }),
    navigate: vi.fn(),
    openUserCard: vi.fn(),
    failed: vi.fn(),
    ...answers,
  };
  return { ctx: made, asked };
}

const link = (address: string) => parsePermalinkUrl(address) as PermalinkTarget;

describe('opening a user link', () => {
  it('does nothing for the own user, opens the card for a click, and the direct chat otherwise', async () => {
    const { ctx, asked } = context();
    await openLink(link('https://matrix.to/#/@me:s.org'), ctx);
    const anchor = document.createElement('a');
    await openLink(link('https://matrix.to/#/@friend:s.org'), ctx, anchor);
    expect(ctx.openUserCard).toHaveBeenCalledWith('@friend:s.org', anchor);
    await openLink(link('https://matrix.to/#/@friend:s.org'), ctx);
    expect(ctx.navigate).toHaveBeenCalledWith('/dm/!dm%3As.org');
    expect(asked).toEqual([]);
  });

  it('opens the direct chat for a click when the page has no user card', async () => {
    const { ctx } = context({ openUserCard: undefined });
    await openLink(link('https://matrix.to/#/@friend:s.org'), ctx, document.createElement('a'));
    expect(ctx.navigate).toHaveBeenCalledWith('/dm/!dm%3As.org');
  });

  it('asks before starting a direct chat, an invitation not counting as one', async () => {
    const yes = context();
    await openLink(link('https://matrix.to/#/@stranger:s.org'), yes.ctx);
    expect(yes.asked).toEqual([{ kind: 'startDm', user: '@stranger:s.org' }]);
    expect(yes.ctx.navigate).toHaveBeenCalledWith('/dm/!newdm%3As.org');
    const no = context({}, false);
    await openLink(link('https://matrix.to/#/@stranger:s.org'), no.ctx);
    expect(no.ctx.startDm).not.toHaveBeenCalled();
    expect(no.ctx.navigate).not.toHaveBeenCalled();
  });
});

describe('opening a room link', () => {
  it.each([
    ['a joined room by id, with its event', 'https://matrix.to/#/!joined:s.org/$ev', '/r/!joined%3As.org', { eventId: '$ev' }],
    ['a joined room by its alias, unresolved', 'https://matrix.to/#/#lobby:s.org', '/r/!joined%3As.org', undefined],
    ['a joined direct chat', 'https://matrix.to/#/!dm:s.org', '/dm/!dm%3As.org', undefined],
    ['a joined space', 'https://matrix.to/#/!space:s.org', '/space/!space%3As.org', undefined],
  ])('navigates to %s without asking', async (_, address, path, state) => {
    const { ctx, asked } = context();
    await openLink(link(address), ctx);
    expect(asked).toEqual([]);
    expect(ctx.join).not.toHaveBeenCalled();
    expect(ctx.navigate).toHaveBeenCalledWith(path, state);
  });

  it('follows a resolved alias to the joined room', async () => {
    const { ctx } = context({ resolveAlias: vi.fn(async () => ({ roomId: '!joined:s.org', servers: ['s.org'] })) });
    await openLink(link('https://matrix.to/#/#other-name:s.org'), ctx);
    expect(ctx.navigate).toHaveBeenCalledWith('/r/!joined%3As.org', undefined);
  });

  it('asks, then joins by the resolved id with the resolved servers, and opens a space as a space', async () => {
    const { ctx, asked } = context({
      resolveAlias: vi.fn(async () => ({ roomId: '!invited:s.org', servers: ['a.org', 'b.org'] })),
      roomDetails: vi.fn(async () => ({ isSpace: true })),
    });
    await openLink(link('https://matrix.to/#/#club:s.org'), ctx);
    expect(asked).toEqual([{ kind: 'join', room: 'Secret club' }]);
    expect(ctx.join).toHaveBeenCalledWith('!invited:s.org', ['a.org', 'b.org']);
    expect(ctx.navigate).toHaveBeenCalledWith('/space/!invited%3As.org', undefined);
  });

  it('joins an unresolved alias by the alias, with the link via servers or none', async () => {
    const { ctx } = context();
    await openLink(link('https://matrix.to/#/#far:x.org'), ctx);
    expect(ctx.join).toHaveBeenCalledWith('#far:x.org', null);
    expect(ctx.navigate).toHaveBeenCalledWith('/r/!fromalias%3As.org', undefined);
    await openLink(link('https://matrix.to/#/!far:x.org?via=x.org'), ctx);
    expect(ctx.join).toHaveBeenLastCalledWith('!far:x.org', ['x.org']);
  });

  it('stays put when the user declines or the join fails', async () => {
    const declined = context({}, false);
    await openLink(link('https://matrix.to/#/!far:x.org'), declined.ctx);
    expect(declined.ctx.join).not.toHaveBeenCalled();
    const refused = new Error('You are not invited to this room.');
    const failed = context({ join: vi.fn(async () => Promise.reject(refused)) });
    await openLink(link('https://matrix.to/#/!far:x.org'), failed.ctx);
    expect(failed.ctx.failed).toHaveBeenCalledWith(refused);
    expect(failed.ctx.navigate).not.toHaveBeenCalled();
  });
});
