import { describe, expect, it } from 'vitest';

import { aliasLocalpart, roomOptions, spaceOptions, type RoomForm } from './create_options';
import { foundersRoomVersion, withFounder } from './founders';
import { filterCandidates, recentCandidates } from './user_suggestions';
import { withRecentInvitee, type RecentInvitee } from './recent_invites';
import type { RoomSummary } from '../state/room_records';

const form: RoomForm = {
  name: '  Lake  ',
  topic: ' ',
  voice: false,
  access: 'invite',
  encrypted: true,
  federate: true,
  address: '',
};
const noFounders = { founders: [], version: null };

describe('room options', () => {
  it('never asks for an encrypted public room, whatever the switch showed', () => {
    const options = roomOptions({ ...form, access: 'public', address: '#lake:example.org' }, null, 'example.org', noFounders);
    expect(options).toMatchObject({ name: 'Lake', isPublic: true, encrypted: false, alias: 'lake', access: null });
    expect(options).not.toHaveProperty('topic');
  });

  it('asks for space members only with a parent, and gives voice rooms their call state and levels', () => {
    const voice = roomOptions({ ...form, voice: true, access: 'space' }, '!space:x', 'x', noFounders);
    expect(voice).toMatchObject({ access: 'restricted', parentSpaceId: '!space:x', encrypted: true, isVoice: true });
    expect(voice.initialState).toEqual([{ type: 'org.matrix.msc3401.call', state_key: '', content: {} }]);
    expect((voice.powerLevels as { events: Record<string, number> }).events).not.toHaveProperty('m.call.invite');
    const publicVoice = roomOptions({ ...form, voice: true, access: 'public' }, null, 'x', noFounders);
    expect((publicVoice.powerLevels as { events: Record<string, number> }).events['m.call.invite']).toBe(50);
  });

  it('carries founders, their invites and the version only when both are there', () => {
    const picked = { founders: ['@b:x'], version: '12' };
    expect(roomOptions(form, null, 'x', picked)).toMatchObject({ founders: ['@b:x'], invite: ['@b:x'], roomVersion: '12' });
    expect(roomOptions(form, null, 'x', { founders: ['@b:x'], version: null })).not.toHaveProperty('roomVersion');
    expect(roomOptions(form, null, 'x', { founders: [], version: '12' })).not.toHaveProperty('founders');
  });

  it('makes spaces with their power levels and an address only when public', () => {
    const space = spaceOptions({ name: 'Hub', topic: 'T', isPublic: false, federate: false, address: 'hub' }, '!p:x', 'x', noFounders);
    expect(space).toMatchObject({ isSpace: true, isPublic: false, federate: false, parentSpaceId: '!p:x', topic: 'T' });
    expect(space).not.toHaveProperty('alias');
    expect(space).not.toHaveProperty('encrypted');
    expect((space.powerLevels as { invite: number }).invite).toBe(100);
  });

  it.each([
    ['lake', 'lake'],
    [' #lake ', 'lake'],
    ['#lake:Example.org', 'lake'],
    ['lake:other.org', 'lake:other.org'],
    ['  ', null],
  ])('reads the address %j as %j', (typed, localpart) => {
    expect(aliasLocalpart(typed, 'example.org')).toBe(localpart);
  });
});

describe('founders', () => {
  it.each([
    [{ defaultRoomVersion: '12', roomVersions: [] }, '12'],
    [{ defaultRoomVersion: '13', roomVersions: [] }, '13'],
    [{ defaultRoomVersion: '11', roomVersions: [['11', 'stable'], ['12', 'stable']] }, '12'],
    [{ defaultRoomVersion: '11', roomVersions: [['11', 'stable']] }, null],
    [{ defaultRoomVersion: 'org.example.12', roomVersions: [] }, null],
    [null, null],
  ] as const)('offers founders for %j in version %j', (capabilities, version) => {
    expect(foundersRoomVersion(capabilities as never)).toBe(version);
  });

  it('takes only new full user ids other than the user', () => {
    expect(withFounder([], ' @b:x ', '@a:x')).toEqual(['@b:x']);
    expect(withFounder(['@b:x'], '@b:x', '@a:x')).toEqual(['@b:x']);
    expect(withFounder([], '@a:x', '@a:x')).toEqual([]);
    expect(withFounder([], 'b', '@a:x')).toEqual([]);
    expect(withFounder([], '@b c:x', '@a:x')).toEqual([]);
  });
});

describe('user suggestions', () => {
  const dm = (id: string, user: string, name: string | null) =>
    ({ id, isDirect: true, dmUserId: user, dmUserName: name, dmUserAvatar: null }) as unknown as RoomSummary;

  it('lists recent invitees first, then direct-chat partners, each once and without the user', () => {
    const recent = [{ userId: '@c:x', displayName: 'Cleo', avatarMxc: null, timestamp: 1 }];
    const candidates = recentCandidates(recent, [dm('!1', '@c:x', 'C'), dm('!2', '@a:x', 'Me'), dm('!3', '@dora:x', null)], '@a:x');
    expect(candidates.map((c) => [c.userId, c.displayName])).toEqual([
      ['@c:x', 'Cleo'],
      ['@dora:x', 'dora'],
    ]);
    expect(filterCandidates(candidates, 'CLE').map((c) => c.userId)).toEqual(['@c:x']);
    expect(filterCandidates(candidates, 'dora:x').map((c) => c.userId)).toEqual(['@dora:x']);
  });

  it('keeps the recent list newest first, each user once, at most 20', () => {
    let list: RecentInvitee[] = Array.from({ length: 20 }, (_, i) => ({
      userId: `@u${i}:x`,
      displayName: null,
      avatarMxc: null,
      timestamp: i,
    }));
    list = withRecentInvitee(list, { userId: '@u5:x', displayName: 'Five', avatarMxc: null, timestamp: 99 });
    expect(list).toHaveLength(20);
    expect(list[0]).toMatchObject({ userId: '@u5:x', displayName: 'Five' });
    list = withRecentInvitee(list, { userId: '@new:x', displayName: null, avatarMxc: null, timestamp: 100 });
    expect(list).toHaveLength(20);
    expect(list.map((e) => e.userId)).not.toContain('@u19:x');
  });
});
