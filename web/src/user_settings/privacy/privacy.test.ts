import { describe, expect, it } from 'vitest';

import { blocksInvites, inviteBlockingContent, inviteBlockingType } from './invite_blocking';
import { ignoredUserIds } from './use_ignored_users';

describe('invite blocking', () => {
  it.each([
    [['org.matrix.msc4380.stable', 'org.matrix.msc4380'], 'm.invite_permission_config'],
    [['org.matrix.msc4380'], 'org.matrix.msc4380.invite_permission_config'],
    [['org.matrix.msc3030'], null],
    [undefined, null],
  ])('with features %j writes %s', (features, type) => {
    expect(inviteBlockingType(features)).toBe(type);
  });

  it('writes a block action when blocking and an empty object otherwise, and reads them back', () => {
    expect(inviteBlockingContent(true)).toEqual({ default_action: 'block' });
    expect(inviteBlockingContent(false)).toEqual({});
    expect(blocksInvites(inviteBlockingContent(true))).toBe(true);
    expect(blocksInvites({})).toBe(false);
    expect(blocksInvites(null)).toBe(false);
  });
});

describe('ignored users', () => {
  it('are the keys of ignored_users, sorted; anything else reads as none', () => {
    expect(ignoredUserIds({ ignored_users: { '@zed:x': {}, '@amy:x': {} } })).toEqual(['@amy:x', '@zed:x']);
    expect(ignoredUserIds({ ignored_users: ['@amy:x'] })).toEqual([]);
    expect(ignoredUserIds(null)).toEqual([]);
  });
});
