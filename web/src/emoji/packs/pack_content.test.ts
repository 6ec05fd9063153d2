import { describe, expect, it } from 'vitest';

import { favouritePacksContent, readFavouritePacks, toggleFavouritePack } from './favourite_packs';
import {
  checkShortcode,
  editedPack,
  personalPackContent,
  readPersonalPack,
  readRoomPacks,
  renameImage,
  roomPackContent,
  shortcodeForFile,
} from './pack_content';

describe('reading a room’s packs', () => {
  it('merges both types per state key, the older first, and refuses images that are not mxc', () => {
    const legacy = [['a', { pack: { display_name: 'Old name' }, images: { wave: { url: 'mxc://x/old-wave' } } }]] as const;
    const stable = [
      ['a', { pack: { display_name: 'New name', usage: ['sticker'], avatar_url: 'mxc://x/icon' }, images: { wave: { url: 'mxc://x/new-wave' }, blob: { url: 'mxc://x/blob', usage: ['emoticon', 'other'] }, evil: { url: 'https://evil.example/e.png' } } }],
    ] as const;
    const [pack] = readRoomPacks(legacy, stable);
    expect(pack).toMatchObject({ stateKey: 'a', displayName: 'Old name', usage: ['sticker'], avatarUrl: 'mxc://x/icon' });
    expect(pack.images).toEqual({ wave: { url: 'mxc://x/old-wave' }, blob: { url: 'mxc://x/blob', usage: ['emoticon'] } });
  });

  it('lists a pack of either type alone, and no state key whose events are empty or deleted', () => {
    const packs = readRoomPacks(
      [['legacy-only', { images: { a: { url: 'mxc://x/a' } } }], ['gone', { images: {} }]],
      [['gone', { images: {} }], ['blank', { foo: 1 }], ['', { pack: { display_name: 'Zed' }, images: {} }]],
    );
    expect(packs.map((pack) => [pack.stateKey, pack.displayName, pack.usage])).toEqual([
      ['legacy-only', 'legacy-only', ['emoticon', 'sticker']],
      ['', 'Zed', ['emoticon', 'sticker']],
    ]);
  });

  it('reads an absent personal pack as an empty one named personal', () => {
    expect(readPersonalPack(undefined)).toMatchObject({ displayName: 'personal', usage: ['emoticon', 'sticker'], images: {} });
  });
});

describe('editing a pack', () => {
  it('names files by their names, numbering taken ones', () => {
    const taken = new Set<string>();
    const first = shortcodeForFile('Party Parrot!.gif', taken);
    taken.add(first);
    expect([first, shortcodeForFile('Party Parrot!.gif', taken)]).toEqual(['party_parrot', 'party_parrot_2']);
    expect(shortcodeForFile('___.png', new Set())).toBe('image');
    expect(shortcodeForFile('Ünïcode-Name.webp', new Set())).toBe('n_code-name');
  });

  it.each([
    ['wave', 'wave', 'unchanged'],
    ['wave', '', 'unchanged'],
    ['wave', 'hand wave', 'invalid'],
    ['wave', 'a'.repeat(101), 'invalid'],
    ['wave', 'a'.repeat(100), 'ok'],
    ['wave', 'blob', 'taken'],
  ] as const)('checks a rename from %s to %s as %s', (from, to, expected) => {
    expect(checkShortcode(from, to, new Set(['wave', 'blob']))).toBe(expected);
  });

  it('keeps a renamed image in its place', () => {
    const images = { a: { url: 'mxc://x/a' }, b: { url: 'mxc://x/b' }, c: { url: 'mxc://x/c' } };
    expect(Object.keys(renameImage(images, 'b', 'z'))).toEqual(['a', 'z', 'c']);
  });

  it('writes a room pack in full and the personal pack with only name, usage and images', () => {
    const [stored] = readRoomPacks([], [['k', { pack: { display_name: 'P', usage: ['emoticon'] }, images: { a: { url: 'mxc://x/a', mimetype: 'image/png', info: { w: 1, h: 2 } } } }]]);
    const edited = { ...editedPack(stored), attribution: '  ', avatarUrl: 'mxc://x/icon', usage: 'both' as const };
    expect(roomPackContent(edited)).toEqual({
      pack: { display_name: 'P', usage: ['emoticon', 'sticker'], avatar_url: 'mxc://x/icon' },
      images: { a: { url: 'mxc://x/a', body: 'a', mimetype: 'image/png', info: { w: 1, h: 2 } } },
    });
    expect(personalPackContent({ ...edited, usage: 'sticker' })).toEqual({
      pack: { display_name: 'P', usage: ['sticker'] },
      images: { a: { url: 'mxc://x/a', body: 'a', usage: ['sticker'], mimetype: 'image/png' } },
    });
  });
});

describe('the favourite packs', () => {
  it('merge both documents and are written as one selection', () => {
    const favourites = readFavouritePacks({ rooms: { '!a:x': { old: {} }, '!bad:x': 'nope' } }, { rooms: { '!a:x': { new: {} }, '!b:x': { '': {} } } });
    expect([...favourites].map(([room, keys]) => [room, [...keys]])).toEqual([
      ['!a:x', ['old', 'new']],
      ['!b:x', ['']],
    ]);
    const toggled = toggleFavouritePack(toggleFavouritePack(favourites, '!a:x', 'old'), '!b:x', '');
    expect(favouritePacksContent(toggled)).toEqual({ rooms: { '!a:x': { new: {} } } });
  });
});
