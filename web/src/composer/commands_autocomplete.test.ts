import { describe, expect, it } from 'vitest';

import { emojiCandidates, findTrigger, mentionCandidates, countEmojiUse } from './autocomplete';
import { loadEmojis } from './emoji_data';
import {
  commandCandidates,
  parseSlashCommand,
  parseSpoiler,
  resolveUserArgument,
  spoilerHtml,
  splitUserAndReason,
} from './slash_commands';

describe('recognising a slash command', () => {
  const cases: [string, string | null, string][] = [
    ['/me waves', 'me', 'waves'],
    ['/ME waves', 'me', 'waves'],
    ['/leave', 'part', ''],
    ['/cw "plot" it ends', 'spoiler', '"plot" it ends'],
    ['/shrug hi', null, ''],
    ['/me\nline two', 'me', 'line two'],
    ["/me's thing", null, ''],
    ['not /me', null, ''],
  ];
  it.each(cases)('%s', (text, name, args) => {
    const parsed = parseSlashCommand(text);
    expect(parsed?.spec.name ?? null).toBe(name);
    if (parsed) expect(parsed.args).toBe(args);
  });

  it('splits a spoiler reason and escapes it into the span', () => {
    expect(parseSpoiler('"movie" the butler did it')).toEqual({ reason: 'movie', message: 'the butler did it' });
    expect(parseSpoiler('no reason here')).toEqual({ reason: '', message: 'no reason here' });
    expect(spoilerHtml('<em>x</em>', 'a"b&c')).toBe('<span data-mx-spoiler="a&quot;b&amp;c"><em>x</em></span>');
  });

  it('reads users and reasons', () => {
    const members = [
      { userId: '@ben:s.org', displayName: 'Ben' },
      { userId: '@cy:s.org', displayName: null },
    ];
    expect(resolveUserArgument('Ben', members)).toBe('@ben:s.org');
    expect(resolveUserArgument('@Ben', members)).toBe('@ben:s.org');
    expect(resolveUserArgument('@cy:s.org', members)).toBe('@cy:s.org');
    expect(resolveUserArgument('dora:x.org', members)).toBe('@dora:x.org');
    expect(splitUserAndReason('ben  spamming   links')).toEqual({ user: 'ben', reason: 'spamming links' });
    expect(splitUserAndReason('ben')).toEqual({ user: 'ben', reason: null });
  });
});

describe('autocomplete', () => {
  it('finds the trigger before the caret', () => {
    expect(findTrigger('/to', true)).toEqual({ kind: 'command', query: 'to', start: 0 });
    expect(findTrigger('/to', false)).toBeNull();
    expect(findTrigger('hi :smi', true)).toEqual({ kind: 'emoji', query: 'smi', start: 3 });
    expect(findTrigger('hi :', true)).toBeNull();
    expect(findTrigger('hey @be', true)).toEqual({ kind: 'mention', query: 'be', start: 4 });
    expect(findTrigger('mail@', true)).toEqual({ kind: 'mention', query: '', start: 4 });
    expect(findTrigger('hey @be n', true)).toBeNull();
  });

  it('ranks emoji by exact shortcode, prefix, length, then use', () => {
    const emoji = (unicode: string, shortcodes: string[], tags: string[] = []) => ({
      unicode,
      label: unicode,
      shortcodes,
      tags,
    });
    const data = [
      emoji('A', ['smile_cat']),
      emoji('B', ['smiley']),
      emoji('C', ['smile']),
      emoji('D', ['grin'], ['smile']),
      emoji('E', ['smirk']),
    ];
    expect(emojiCandidates(data, 'smile', {}).map((e) => e.unicode)).toEqual(['C', 'B', 'A', 'D']);
    expect(emojiCandidates(data, 'smi', { E: 5 }).map((e) => e.unicode)).toEqual(['E', 'C', 'B', 'A', 'D']);
  });

  it('completes shortcodes from the emoji data set', async () => {
    const emojis = await loadEmojis();
    const first = (query: string) => emojiCandidates(emojis, query, {})[0].unicode.replace(/\uFE0F/g, '');
    expect(first('thumbsup')).toBe('👍');
    expect(first('tada')).toBe('🎉');
    expect(emojiCandidates(emojis, 'smi', {})).toHaveLength(20);
  });

  it('offers room mentions first in group rooms, then joined members', () => {
    const members = [
      { userId: '@ada:s', displayName: 'Ada' },
      { userId: '@alan:s', displayName: 'Alan', isInvite: true },
      { userId: '@bob:s', displayName: 'Bob Allan' },
    ];
    const labels = (query: string, rooms: boolean) =>
      mentionCandidates(members, query, rooms).map((c) => (c.kind === 'room' ? c.label : c.member.userId));
    expect(labels('', true)).toEqual(['@room', '@ada:s', '@bob:s']);
    expect(labels('al', true)).toEqual(['@all', '@bob:s']);
    expect(labels('e', true)).toEqual(['@everyone']);
    expect(labels('a', false)).toEqual(['@ada:s', '@bob:s']);
  });

  it('lists commands by name or alias prefix', () => {
    expect(commandCandidates('l').map((c) => c.name)).toEqual(['part']);
    expect(commandCandidates('jo').map((c) => c.name)).toEqual(['join', 'join-voice']);
  });

  it('keeps the hundred most used emoji once past a hundred', () => {
    const counts = Object.fromEntries(Array.from({ length: 100 }, (_, i) => [`e${i}`, i + 2]));
    const next = countEmojiUse(counts, 'new');
    expect(Object.keys(next)).toHaveLength(100);
    expect(next.new).toBeUndefined();
    expect(countEmojiUse({ x: 1 }, 'x')).toEqual({ x: 2 });
  });
});
