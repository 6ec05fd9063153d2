import { describe, expect, it } from 'vitest';

import {
  eventLink,
  parseMatrixUri,
  parsePermalinkFragment,
  parsePermalinkUrl,
  parseRoomAddress,
  roomLink,
  userLink,
  viaFor,
} from './permalink';

const room = (roomIdOrAlias: string, eventId: string | null = null, viaServers: string[] = []) => ({
  kind: 'room' as const,
  roomIdOrAlias,
  eventId,
  viaServers,
});

describe('reading permalink addresses', () => {
  it.each([
    ['https://matrix.to/#/@alice:example.org', { kind: 'user', userId: '@alice:example.org' }],
    ['https://matrix.to/#/%40alice%3Aexample.org', { kind: 'user', userId: '@alice:example.org' }],
    ['https://matrix.to/#/#lobby:example.org', room('#lobby:example.org')],
    ['https://matrix.to/#/%23lobby%3Aexample.org/%24ev1', room('#lobby:example.org', '$ev1')],
    ['https://matrix.to/#/#lobby:example.org/not-an-event', room('#lobby:example.org')],
    ['https://matrix.to/#/!abc:example.org?via=a.org&x=1&via=b.org', room('!abc:example.org', null, ['a.org', 'b.org'])],
    ['https://matrix.to/#/!abc:example.org/$ev?via=&via=c.org', room('!abc:example.org', '$ev', ['c.org'])],
    ['http://www.matrix.to/#/!abc:example.org', room('!abc:example.org')],
    ['https://MATRIX.TO/#/!abc:example.org', room('!abc:example.org')],
    // Newer room versions give room ids without a server part.
    ['https://matrix.to/#/!l0Tu4fKfqEI7mNTx5xikSCc?via=example.org', room('!l0Tu4fKfqEI7mNTx5xikSCc', null, ['example.org'])],
    // A part that does not decode is kept as it is.
    ['https://matrix.to/#/!a%E0%A4%A:example.org', room('!a%E0%A4%A:example.org')],
  ])('%s', (address, target) => {
    expect(parsePermalinkUrl(address)).toEqual(target);
  });

  it.each([
    ['another host', 'https://example.org/#/!abc:example.org'],
    ['a host that only ends like it', 'https://evilmatrix.to/#/!abc:example.org'],
    ['a host that only begins like it', 'https://matrix.to.evil.example/#/!abc:example.org'],
    ['credentials in front of another host', 'https://matrix.to@evil.example/#/!abc:example.org'],
    ['a script address', 'javascript:alert(1)//matrix.to/#/!abc:example.org'],
    ['a data address', 'data:text/html,<a href="https://matrix.to/#/!a:b">'],
    ['a file address', 'file://matrix.to/#/!abc:example.org'],
    ['no fragment', 'https://matrix.to/'],
    ['an alias without a server', 'https://matrix.to/#/#lobby'],
    ['a bare room sigil', 'https://matrix.to/#/!'],
    ['a group id', 'https://matrix.to/#/+group:example.org'],
    ['an event id alone', 'https://matrix.to/#/$event:example.org'],
    ['not an address', 'matrix.to/#/!abc:example.org'],
  ])('refuses %s', (_, address) => {
    expect(parsePermalinkUrl(address)).toBeNull();
  });

  it('reads a bare fragment with or without "#" and "/"', () => {
    for (const fragment of ['#/!abc:s.org', '/!abc:s.org', '!abc:s.org', '#!abc:s.org']) {
      expect(parsePermalinkFragment(fragment)).toEqual(room('!abc:s.org'));
    }
    expect(parsePermalinkFragment('#/')).toBeNull();
    expect(parsePermalinkFragment('')).toBeNull();
  });
});

describe('reading matrix: URIs', () => {
  it.each([
    ['matrix:r/lobby:example.org', room('#lobby:example.org')],
    ['matrix:roomid/abc:example.org/e/ev1?via=a.org&via=b.org', room('!abc:example.org', '$ev1', ['a.org', 'b.org'])],
    ['matrix:u/alice:example.org', { kind: 'user', userId: '@alice:example.org' }],
    ['matrix:roomid/l0Tu4fKfqEI7mNTx5xikSCc', room('!l0Tu4fKfqEI7mNTx5xikSCc')],
    ['MATRIX:r/lobby%3Aexample.org', room('#lobby:example.org')],
  ])('%s', (uri, target) => {
    expect(parseMatrixUri(uri)).toEqual(target);
  });

  it.each(['matrix:x/abc:example.org', 'matrix:r/no-server', 'matrix:u/no-server', 'matrix:roomid/', 'matrix:e/ev:example.org', 'matrix:', 'https://matrix.to/#/!a:b'])(
    'refuses %s',
    (uri) => {
      expect(parseMatrixUri(uri)).toBeNull();
    },
  );
});

describe('reading typed room addresses', () => {
  it.each([
    ['  #lobby:example.org  ', '#lobby:example.org', []],
    ['!abc:example.org', '!abc:example.org', []],
    ['https://matrix.to/#/%23lobby%3Aexample.org?via=a.org', '#lobby:example.org', ['a.org']],
    ['https://matrix.to/#/!abc:example.org/$ev?via=a.org&via=', '!abc:example.org', ['a.org']],
    ['#/!abc:example.org?via=b.org', '!abc:example.org', ['b.org']],
    ['matrix:r/lobby:example.org?via=c.org', '#lobby:example.org', ['c.org']],
  ])('%s', (typed, roomIdOrAlias, viaServers) => {
    expect(parseRoomAddress(typed)).toEqual({ roomIdOrAlias, viaServers });
  });

  it.each(['', '   ', 'lobby', '@alice:example.org', 'https://example.org/#/!abc:example.org', 'https://matrix.to/#/@alice:s.org', 'matrix:u/alice:s.org', 'javascript:alert(1)'])(
    'refuses %j',
    (typed) => {
      expect(parseRoomAddress(typed)).toBeNull();
    },
  );
});

describe('writing links', () => {
  it('links a room by its alias, else by its id with its server as via', () => {
    expect(roomLink({ id: '!abc:example.org', canonicalAlias: '#lobby:example.org' })).toBe(
      'https://matrix.to/#/%23lobby%3Aexample.org',
    );
    expect(roomLink({ id: '!abc:example.org', canonicalAlias: null })).toBe(
      'https://matrix.to/#/!abc%3Aexample.org?via=example.org',
    );
  });

  it('round-trips through the reader', () => {
    const rooms = ['!abc:example.org', '#odd/alias?x:example.org', '!id:host.example:8448'];
    for (const id of rooms) {
      const target = parsePermalinkUrl(roomLink({ id }));
      expect(target).toMatchObject({ kind: 'room', roomIdOrAlias: id });
    }
    expect(parsePermalinkUrl(eventLink('!abc:example.org', '$e/v?1'))).toEqual(
      room('!abc:example.org', '$e/v?1', ['example.org']),
    );
    expect(parsePermalinkUrl(userLink('@bob:example.org'))).toEqual({ kind: 'user', userId: '@bob:example.org' });
  });

  it('names the id server as via unless it is the own server', () => {
    expect(viaFor('!abc:Other.org', 'example.org')).toEqual(['other.org']);
    expect(viaFor('#lobby:EXAMPLE.org', 'example.org')).toEqual([]);
    expect(viaFor('@alice:other.org', 'example.org')).toEqual([]);
  });
});
