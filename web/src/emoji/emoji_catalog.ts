/** The standard emoji offered by the pickers, grouped and in order, with their shortcodes.
 * The data set is large, so it is loaded in a chunk of its own the first time a picker opens. */

export interface StandardEmoji {
  emoji: string;
  label: string;
  hexcode: string;
  shortcodes: string[];
  tags: string[];
}

export interface EmojiGroup {
  key: string;
  label: string;
  emojis: StandardEmoji[];
}

interface CompactEmoji {
  hexcode: string;
  label: string;
  unicode: string;
  group?: number;
  order?: number;
  tags?: string[];
}

interface GroupMessage {
  key: string;
  message: string;
  order: number;
}

/** Skin-tone swatches and other building blocks are no emoji of their own. */
const HIDDEN_GROUPS = new Set(['component']);

export type Shortcodes = Record<string, string | string[]>;

/** Groups in the data's order, emoji in theirs; entries without a group and hidden groups go. */
export function buildGroups(emojis: readonly CompactEmoji[], groups: readonly GroupMessage[], shortcodes: Shortcodes): EmojiGroup[] {
  const ordered = [...groups].sort((a, b) => a.order - b.order);
  const byOrder = new Map<number, StandardEmoji[]>();
  const sorted = emojis.filter((entry) => typeof entry.group === 'number').sort((a, b) => (a.order ?? 0) - (b.order ?? 0));
  for (const entry of sorted) {
    const names = shortcodes[entry.hexcode];
    const list = byOrder.get(entry.group!) ?? [];
    list.push({
      emoji: entry.unicode,
      label: entry.label,
      hexcode: entry.hexcode,
      shortcodes: names === undefined ? [] : Array.isArray(names) ? names : [names],
      tags: entry.tags ?? [],
    });
    byOrder.set(entry.group!, list);
  }
  return ordered
    .filter((group) => !HIDDEN_GROUPS.has(group.key))
    .map((group) => ({ key: group.key, label: group.message, emojis: byOrder.get(group.order) ?? [] }))
    .filter((group) => group.emojis.length > 0);
}

/** ":" + the first shortcode + ":", else the label between colons. */
export function shortcodeOf(emoji: Pick<StandardEmoji, 'shortcodes' | 'label'>): string {
  const first = emoji.shortcodes[0]?.replace(/^:|:$/g, '');
  return `:${first || emoji.label}:`;
}

const loading = new Map<string, Promise<EmojiGroup[]>>();

/** The groups with their labels in the page's language (German, else English). */
export function loadEmojiGroups(language: string): Promise<EmojiGroup[]> {
  const german = language.startsWith('de');
  const key = german ? 'de' : 'en';
  let pending = loading.get(key);
  if (!pending) {
    pending = Promise.all([
      import('emojibase-data/en/compact.json'),
      import('emojibase-data/en/shortcodes/github.json'),
      german ? import('emojibase-data/de/messages.json') : import('emojibase-data/en/messages.json'),
    ]).then(([compact, codes, messages]) =>
      buildGroups(compact.default as CompactEmoji[], (messages.default as { groups: GroupMessage[] }).groups, codes.default as Shortcodes),
    );
    // A failed load may be tried again at the next opening.
    pending.catch(() => loading.delete(key));
    loading.set(key, pending);
  }
  return pending;
}
