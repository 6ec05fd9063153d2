/** The emoji data set, loaded in its own chunk the first time an emoji is completed. */
import type { EmojiRecord } from './autocomplete';

let loading: Promise<EmojiRecord[]> | null = null;

interface CompactEmoji {
  hexcode: string;
  label: string;
  unicode: string;
  tags?: string[];
}

export function loadEmojis(): Promise<EmojiRecord[]> {
  loading ??= Promise.all([
    import('emojibase-data/en/compact.json'),
    import('emojibase-data/en/shortcodes/github.json'),
  ]).then(([compact, shortcodes]) => {
    const codes = shortcodes.default as Record<string, string | string[]>;
    return (compact.default as CompactEmoji[]).flatMap((emoji) => {
      const names = codes[emoji.hexcode];
      if (!names) return [];
      return [
        {
          unicode: emoji.unicode,
          label: emoji.label,
          shortcodes: Array.isArray(names) ? names : [names],
          tags: emoji.tags ?? [],
        },
      ];
    });
  });
  return loading;
}
