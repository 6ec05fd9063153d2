import { describe, expect, it } from 'vitest';

import { isAnimated } from './animation';
import { buildGroups, shortcodeOf } from './emoji_catalog';
import { searchGroups, searchPacks } from './emoji_search';
import { legacyFavourites, mergeFavourites, readFavourites, toggleFavourite } from './gif_favourites';
import { configuredGifService, gifAspect, twoColumns, type Gif } from './gif_service';
import { customEmoji, packCategories, type EmojiPack } from './packs';
import { readRecent, recordRecent } from './recent_emoji';
import { widgetStickerContent, withStickerContext } from './sticker_content';

const GROUPS = [
  { key: 'smileys-emotion', message: 'smileys & emotion', order: 0 },
  { key: 'component', message: 'components', order: 2 },
  { key: 'animals-nature', message: 'animals & nature', order: 3 },
];
const EMOJIS = [
  { hexcode: '1F600', label: 'grinning face', unicode: '😀', group: 0, order: 1, tags: ['smile', 'happy'] },
  { hexcode: '1F63A', label: 'grinning cat', unicode: '😺', group: 3, order: 90, tags: ['cat'] },
  { hexcode: '1F408', label: 'cat', unicode: '🐈', group: 3, order: 80, tags: ['pet'] },
  { hexcode: '1F3FB', label: 'light skin tone', unicode: '🏻', group: 2, order: 5 },
  { hexcode: '1F1E6', label: 'regional indicator A', unicode: '🇦' },
];
const SHORTCODES = { '1F600': 'grinning', '1F63A': ['smiley_cat', 'grinning_cat'], '1F408': 'cat2' };

describe('the standard emoji', () => {
  const groups = buildGroups(EMOJIS, GROUPS, SHORTCODES);

  it('keep the groups in order, without skin tones or entries outside a group', () => {
    expect(groups.map((group) => [group.key, group.emojis.map((emoji) => emoji.emoji)])).toEqual([
      ['smileys-emotion', ['😀']],
      ['animals-nature', ['🐈', '😺']],
    ]);
    expect(shortcodeOf(groups[1].emojis[1])).toBe(':smiley_cat:');
    expect(shortcodeOf({ shortcodes: [], label: 'cat' })).toBe(':cat:');
  });

  it('are found by label, tag or shortcode, names beginning with the query first, empty groups left out', () => {
    const found = searchGroups(groups, '  CAT ');
    expect(found.map((group) => group.key)).toEqual(['animals-nature']);
    // "cat" begins the label of 🐈; 😺 only contains it.
    expect(found[0].emojis.map((emoji) => emoji.emoji)).toEqual(['🐈', '😺']);
    expect(searchGroups(groups, 'happy').map((group) => group.emojis[0].emoji)).toEqual(['😀']);
    expect(searchGroups(groups, 'grinning_cat')[0].emojis[0].emoji).toBe('😺');
    expect(searchGroups(groups, 'nothing like this')).toEqual([]);
  });
});

const image = (shortcode: string, url: string, emoticon = true, sticker = true) => ({ shortcode, url, body: null, emoticon, sticker });
const pack = (id: string, name: string, roomId: string | null, images: ReturnType<typeof image>[]): EmojiPack => ({ id, name, avatarUrl: null, roomId, images });

describe('the packs offered', () => {
  const packs = [
    pack('user', 'personal', null, [image('wave', 'mxc://x/personal-wave')]),
    pack('!room:x/a', 'Room pack', '!room:x', [image('wave', 'mxc://x/room-wave'), image('party', 'mxc://x/party', false, true), image('evil', 'https://evil.example/a.png')]),
    pack('!space:x/', 'Space pack', '!space:x', [image('blob', 'mxc://x/space-blob'), image('party', 'mxc://x/space-party')]),
    pack('!other:x/fav', 'Favourite', '!other:x', [image('wave', 'mxc://x/fav-wave'), image('blob', 'mxc://x/fav-blob')]),
  ];

  it('split by use, sorted by pack and shortcode, refusing images that are not mxc', () => {
    expect(packCategories(packs, 'emoticon').map((category) => [category.name, category.images.map((i) => i.shortcode)])).toEqual([
      ['Favourite', ['blob', 'wave']],
      ['personal', ['wave']],
      ['Room pack', ['wave']],
      ['Space pack', ['blob', 'party']],
    ]);
    expect(packCategories(packs, 'sticker').find((category) => category.name === 'Room pack')?.images.map((i) => i.shortcode)).toEqual(['party', 'wave']);
  });

  it('give a shared shortcode to the enabled room, then the personal pack, the room, the parents', () => {
    const enabled = new Set(['!other:x/fav']);
    expect(Object.fromEntries(customEmoji(packs, '!room:x', enabled))).toEqual({
      wave: 'mxc://x/fav-wave',
      blob: 'mxc://x/fav-blob',
      party: 'mxc://x/space-party',
    });
    expect(customEmoji(packs, '!room:x', new Set()).get('wave')).toBe('mxc://x/personal-wave');
    expect(customEmoji(packs, '!room:x', new Set()).get('blob')).toBe('mxc://x/space-blob');
  });

  it('are found by shortcode or by pack name', () => {
    const categories = packCategories(packs, 'emoticon');
    expect(searchPacks(categories, 'BLO').map((category) => category.name)).toEqual(['Favourite', 'Space pack']);
    expect(searchPacks(categories, 'space').map((category) => category.images.length)).toEqual([2]);
  });
});

describe('the recent emoji', () => {
  it('move a pick to the front with its count raised, and drop the least recent past 30', () => {
    const thirty = Array.from({ length: 30 }, (_, i) => ({ emoji: `e${i}`, total: 1 }));
    const again = recordRecent(thirty, { emoji: 'e5' });
    expect(again[0]).toEqual({ emoji: 'e5', total: 2 });
    expect(again).toHaveLength(30);
    const added = recordRecent(thirty, { emoji: ':blob:', url: 'mxc://x/blob' });
    expect(added).toHaveLength(30);
    expect(added[0]).toEqual({ emoji: ':blob:', url: 'mxc://x/blob', total: 1 });
    expect(added.some((item) => item.emoji === 'e29')).toBe(false);
  });

  it('read only well-formed entries of the synced list', () => {
    const content = { recent_emoji: [{ emoji: '😀', total: 3 }, { emoji: '' }, 'x', { emoji: '😀', total: 1 }, { emoji: ':a:', url: 'https://evil/a', total: -1 }] };
    expect(readRecent(content)).toEqual([{ emoji: '😀', total: 3 }, { emoji: ':a:', total: 1 }]);
    expect(readRecent(null)).toEqual([]);
  });
});

describe('the GIF picker', () => {
  it('keeps favourites https-only, unique, newest first and at most 50', () => {
    expect(readFavourites({ urls: ['https://a', 'http://b', 'https://a', 3] })).toEqual(['https://a']);
    expect(toggleFavourite(['https://a'], 'https://b')).toEqual(['https://b', 'https://a']);
    expect(toggleFavourite(['https://a', 'https://b'], 'https://a')).toEqual(['https://b']);
    expect(toggleFavourite(['https://a'], 'http://c')).toEqual(['https://a']);
    const full = Array.from({ length: 50 }, (_, i) => `https://g/${i}`);
    expect(toggleFavourite(full, 'https://new')).toEqual(full);
    const legacy = legacyFavourites(['https://old', { images: { original: { url: 'https://obj' } } }, { images: {} }]);
    expect(mergeFavourites(['https://old', 'https://synced'], legacy)).toEqual(['https://old', 'https://synced', 'https://obj']);
  });

  it('balances two columns by aspect ratio, the left one on a tie', () => {
    const gif = (id: string, width: string, height: string): Gif => ({ id, title: id, images: { fixed_width: { width, height } } });
    const gifs = [gif('a', '200', '100'), gif('b', '100', '100'), gif('c', '100', '100'), gif('d', 'x', '0')];
    expect(gifAspect(gifs[3])).toBe(1);
    const [left, right] = twoColumns(gifs, gifAspect);
    expect([left.map((g) => g.id), right.map((g) => g.id)]).toEqual([['a', 'd'], ['b', 'c']]);
  });

  it('has no service without both a base address and a key', () => {
    expect(configuredGifService(undefined, 'key')).toBeNull();
    expect(configuredGifService('https://api.example/v1/gifs', ' ')).toBeNull();
    expect(configuredGifService('https://api.example/v1/gifs/', 'key')).toEqual({ base: 'https://api.example/v1/gifs', apiKey: 'key' });
  });
});

describe('sticker contents', () => {
  const base = { body: 'wave', url: 'mxc://x/wave', info: {} };

  it('carry the reply, the replied sender and the thread', () => {
    const reply = withStickerContext(base, { ownUserId: '@me:x', threadId: null, replyTo: { eventId: '$r', sender: '@them:x' } });
    expect(reply['m.relates_to']).toEqual({ 'm.in_reply_to': { event_id: '$r' } });
    expect(reply['m.mentions']).toEqual({ user_ids: ['@them:x'] });
    const ownReply = withStickerContext(base, { ownUserId: '@me:x', threadId: null, replyTo: { eventId: '$r', sender: '@me:x' } });
    expect(ownReply['m.mentions']).toBeUndefined();
    const thread = withStickerContext(base, { ownUserId: '@me:x', threadId: '$root', replyTo: null });
    expect(thread['m.relates_to']).toEqual({ rel_type: 'm.thread', event_id: '$root', is_falling_back: true, 'm.in_reply_to': { event_id: '$root' } });
  });

  it('from a widget need an mxc address, and take defaults for the rest', () => {
    expect(widgetStickerContent({ name: 'no url', content: { body: 'x' } })).toBeNull();
    expect(widgetStickerContent({ content: { url: 'https://evil.example/s.png' } })).toBeNull();
    expect(widgetStickerContent({ content: { body: 'Cat', url: 'mxc://x/cat', info: { w: 64, is_animated: true } } })).toEqual({
      body: 'Cat',
      url: 'mxc://x/cat',
      info: { w: 64, h: 200, mimetype: 'image/png', size: 0, is_animated: true },
    });
  });
});

describe('the animation check', () => {
  const gif = (frames: number) => {
    const header = [...'GIF89a'].map((c) => c.charCodeAt(0));
    const screen = [1, 0, 1, 0, 0, 0, 0];
    const frame = [0x2c, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x4c, 0x01, 0];
    return new Uint8Array([...header, ...screen, ...Array.from({ length: frames }, () => frame).flat(), 0x3b]);
  };
  const png = (chunks: string[]) => {
    const bytes = [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a];
    for (const type of chunks) bytes.push(0, 0, 0, 0, ...[...type].map((c) => c.charCodeAt(0)), 0, 0, 0, 0);
    return new Uint8Array(bytes);
  };

  it('tells moving GIF and PNG from still ones, and knows nothing of other bytes', () => {
    expect(isAnimated(gif(1))).toBe(false);
    expect(isAnimated(gif(2))).toBe(true);
    expect(isAnimated(png(['IHDR', 'acTL', 'IDAT']))).toBe(true);
    expect(isAnimated(png(['IHDR', 'IDAT', 'acTL']))).toBe(false);
    expect(isAnimated(new Uint8Array([1, 2, 3]))).toBeNull();
  });
});
